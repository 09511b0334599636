// A plain static file server on 127.0.0.1 with a port of its own choosing,
// as any web host would serve the page: no special headers.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join } from 'node:path';

const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.bmp': 'image/bmp' };

// Serves the files of `folder`, and `extra` (URL path -> file) beside them.
export function serve(folder, extra = new Map()) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://here').pathname).replace(/^\/+/, '') || 'index.html';
    const file = extra.get(path) || (path.includes('..') ? null : join(folder, path));
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': kTypes[extname(file)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404, 'Not Found');
      response.end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}
