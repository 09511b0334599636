// The scenario driver's script language, read into steps. One step per line
// (or separated by ';'), '#' starts a comment:
//
//   frame [N]            wait for the next N presented frames (default 1)
//   frames N             wait for up to N presented frames: the viewer
//                        waiting for input ends the wait (nothing is drawn
//                        while it is inactive)
//   idle                 wait until the viewer next blocks waiting for input
//   key VK [N] [alt]     press and release a key N times (default once)
//   keydown VK [alt]     key-down only
//   keyup VK [alt]       key-up only
//   repeat VK N          key-down, N auto-repeated key-downs, key-up
//   activate 0|1         the application loses or gains the focus
//   lose                 every DirectDraw surface loses its memory
//   close                the window manager's close button
//   post MSG WPARAM      post a message to the viewer's window (MSG a number
//                        or WM_KEYDOWN, WM_KEYUP, WM_ACTIVATEAPP, WM_CLOSE;
//                        WPARAM a number, else a key)
//   dump NAME            the last presented frame as OUTDIR/NAME.ppm
//   copy SRC DST         copy a file (relative to the working directory)
//   delete FILE          delete a file (or a directory)
//   picture KIND [N]     intro.bmp becomes: "sample N" (one of the sample
//                        bitmaps), "cut N" (the original cut to N/256 of its
//                        length), "png", "text", "directory" or "original"
//                        (the intro.bmp the run started with)
//   check picture        the picture's surface must hold the original's pixels
//   watch [checks] [limit N]
//                        play on as the robustness checks do (PlayOptions::
//                        watch): each change waits until the viewer has
//                        handled the input sent before it, and the script's
//                        end, N presented frames or a frozen display send
//                        Esc; with "checks" every presented frame is checked
//
// VK is a letter, a digit, a name (ESCAPE, SPACE, RETURN, ADD, SUBTRACT,
// OEM_PLUS, OEM_MINUS, SHIFT, F1..F12, ...) or a number (27, 0x1B).
#pragma once

#include <string>
#include <vector>

#include "scenario/viewer_step.h"

namespace scenario {

// A step that cannot be read becomes an Invalid one, which ends the run
// when its turn comes, as a script that cannot go on.
std::vector<Step> parseScript(const std::string &text);

}  // namespace scenario
