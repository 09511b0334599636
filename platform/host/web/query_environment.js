// The page on the layer's test build alone (corvane_web_testing_page, for
// the tests): each query parameter named CORVANE_* becomes that variable of
// the program's environment, as a process's environment would, so that a
// test can arm the layer's faults before the program starts, e.g.
//   index.html?CORVANE_FAULTS=IDirectDraw%3A%3ASetDisplayMode%3D0x80004005
// Linked ahead of the program's code (--pre-js); ENV is the environment
// emscripten hands the program, read when its runtime starts, after the
// pre-run steps.
// (Plain functions: emscripten's own JavaScript tools parse this file.)
Module.preRun = [].concat(Module.preRun || [], function () {
  new URLSearchParams(location.search).forEach(function (value, name) {
    if (name.indexOf('CORVANE_') === 0) ENV[name] = value;
  });
});
