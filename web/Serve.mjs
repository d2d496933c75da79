// A static file server for the built page, on 127.0.0.1 only.
// usage: node web/Serve.mjs FOLDER [PORT]  (PORT 0 or none: the first free one from 8070)
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const Types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm", ".conf": "text/plain; charset=utf-8", ".txt": "text/plain; charset=utf-8",
};

// Resolves with {server, url} once listening.
export async function ServeFolder(folder, port = 0) {
  const base = resolve(folder);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    const file = normalize(join(base, path.endsWith("/") ? path + "index.html" : path));
    if (!file.startsWith(base)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if (!(await stat(file)).isFile()) throw new Error("not a file");
      const body = await readFile(file);
      response.writeHead(200, { "Content-Type": Types[extname(file).toLowerCase()] ?? "application/octet-stream",
                                "Cache-Control": "no-cache" });
      response.end(body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
    }
  });
  const listen = (p) => new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(p, "127.0.0.1", () => ok(server.address().port));
  });
  let bound;
  if (port) {
    bound = await listen(port);
  } else {
    for (let p = 8070; !bound; ++p) {
      try { bound = await listen(p); } catch (e) { if (e.code !== "EADDRINUSE" || p > 8170) throw e; }
    }
  }
  return { server, url: `http://127.0.0.1:${bound}/` };
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [folder, port] = process.argv.slice(2);
  if (!folder) {
    console.error("usage: node web/Serve.mjs FOLDER [PORT]");
    process.exit(2);
  }
  try {
    if (!(await stat(join(folder, "index.html"))).isFile()) throw new Error();
  } catch {
    console.error(`Serve: ${folder} holds no index.html (run make web)`);
    process.exit(1);
  }
  const { url } = await ServeFolder(folder, Number(port) || 0);
  console.log(`BANDS.EXE in DOSBox-X: open ${url}  (Ctrl+C stops the server)`);
}
