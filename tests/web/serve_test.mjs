// web/Serve.mjs against what a browser, a hostile web page and a crowd can send it: the
// precompressed copy the request accepts with its length, revalidation with 304s, text
// types for the licence files, 400 for URLs that do not decode, 405 for methods it does
// not serve, nothing outside the folder (siblings, symbolic links out), foreign Host
// headers refused, one line when the port is taken, and 500 downloads at once in
// bounded memory.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import {
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  symlinkSync,
  utimesSync,
  writeFileSync,
} from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, gzipSync } from "node:zlib";
import { ServeFolder } from "../../web/Serve.mjs";

const serveScript = join(dirname(fileURLToPath(import.meta.url)), "..", "..", "web", "Serve.mjs");

// A site and a sibling folder beside it, as `/..%2Fsite2%2Fsecret.txt` would reach it.
function makeSite() {
  const root = mkdtempSync(join(tmpdir(), "bands-serve-"));
  const site = join(root, "site");
  mkdirSync(join(site, "emulators"), { recursive: true });
  mkdirSync(join(root, "site2"));
  writeFileSync(join(root, "site2", "secret.txt"), "secret\n");
  writeFileSync(join(root, "outside.txt"), "outside\n");
  writeFileSync(join(site, "index.html"), "<!doctype html><title>t</title>\n");
  const script = "console.log('the page script');\n".repeat(200);
  writeFileSync(join(site, "app.js"), script);
  writeFileSync(join(site, "app.js.gz"), gzipSync(script));
  writeFileSync(join(site, "app.js.br"), brotliCompressSync(script));
  writeFileSync(join(site, "emulators", "LICENSE"), "GNU GENERAL PUBLIC LICENSE\n");
  writeFileSync(join(site, "emulators", "VERSION"), "1.0\n");
  // A compressed copy older than its file is stale and must not be sent.
  writeFileSync(join(site, "stale.css"), "body{}\n".repeat(100));
  writeFileSync(join(site, "stale.css.gz"), gzipSync("old"));
  utimesSync(join(site, "stale.css.gz"), new Date(2000, 0, 1), new Date(2000, 0, 1));
  writeFileSync(join(site, "big.bin"), Buffer.alloc(4 << 20, 7));
  symlinkSync(join(root, "site2", "secret.txt"), join(site, "link-out.txt"));
  symlinkSync(join(root, "site2"), join(site, "dir-out"));
  symlinkSync(join(site, "index.html"), join(site, "link-in.html"));
  return { root, site, script };
}

// A raw request: the path goes on the wire exactly as given.
function send(port, path, { method = "GET", headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const req = request(
      // A connection of its own: a kept-alive one from an earlier test's server on the same
      // port would be answered by that server.
      {
        host: "127.0.0.1",
        port,
        path,
        method,
        agent: false,
        headers: { Host: `127.0.0.1:${port}`, ...headers },
      },
      (res) => {
        const parts = [];
        res.on("data", (d) => parts.push(d));
        res.on("end", () =>
          resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }),
        );
      },
    );
    req.on("error", reject);
    req.end();
  });
}

test("Serve answers each request with the status, headers and body a browser needs", async (t) => {
  const { root, site, script } = makeSite();
  const { server, url } = await ServeFolder(site);
  const port = Number(new URL(url).port);
  t.after(() => {
    server.close();
    rmSync(root, { recursive: true, force: true });
  });

  await t.test("precompressed copies by Accept-Encoding, with their length", async () => {
    const cases = [
      { accept: "gzip, deflate, br", encoding: "br" },
      { accept: "gzip", encoding: "gzip" },
      { accept: "br;q=0, gzip;q=0.5", encoding: "gzip" },
      { accept: "identity", encoding: undefined },
      { accept: undefined, encoding: undefined },
    ];
    for (const c of cases) {
      const r = await send(port, "/app.js", { headers: c.accept ? { "Accept-Encoding": c.accept } : {} });
      assert.equal(r.status, 200, c.accept);
      assert.equal(r.headers["content-encoding"], c.encoding, c.accept);
      assert.equal(Number(r.headers["content-length"]), r.body.length, c.accept);
      assert.equal(r.headers["content-type"], "text/javascript; charset=utf-8");
      assert.match(r.headers.vary ?? "", /Accept-Encoding/);
      const expected =
        c.encoding === "br"
          ? readFileSync(join(site, "app.js.br"))
          : c.encoding === "gzip"
            ? readFileSync(join(site, "app.js.gz"))
            : Buffer.from(script);
      assert.deepEqual(r.body, expected, c.accept);
    }
    const stale = await send(port, "/stale.css", { headers: { "Accept-Encoding": "gzip" } });
    assert.equal(
      stale.headers["content-encoding"],
      undefined,
      "a compressed copy older than its file was sent",
    );
  });

  await t.test("revalidation: the same ETag or an unchanged date gives 304 without a body", async () => {
    const first = await send(port, "/app.js", { headers: { "Accept-Encoding": "br" } });
    assert.ok(first.headers.etag && first.headers["last-modified"]);
    const plain = await send(port, "/app.js");
    assert.notEqual(plain.headers.etag, first.headers.etag, "two encodings share an ETag");
    const cases = [
      { headers: { "If-None-Match": first.headers.etag, "Accept-Encoding": "br" }, status: 304 },
      {
        headers: { "If-None-Match": `"other", ${first.headers.etag}`, "Accept-Encoding": "br" },
        status: 304,
      },
      { headers: { "If-None-Match": first.headers.etag }, status: 200 },
      { headers: { "If-Modified-Since": first.headers["last-modified"] }, status: 304 },
      { headers: { "If-Modified-Since": new Date(2000, 0, 1).toUTCString() }, status: 200 },
    ];
    for (const c of cases) {
      const r = await send(port, "/app.js", { headers: c.headers });
      assert.equal(r.status, c.status, JSON.stringify(c.headers));
      if (c.status === 304) assert.equal(r.body.length, 0);
    }
  });

  await t.test("types: the licence and version files are text, HEAD has the headers only", async () => {
    for (const path of ["/emulators/LICENSE", "/emulators/VERSION"]) {
      assert.equal((await send(port, path)).headers["content-type"], "text/plain; charset=utf-8", path);
    }
    const head = await send(port, "/big.bin", { method: "HEAD" });
    assert.equal(head.status, 200);
    assert.equal(head.headers["content-length"], String(4 << 20));
    assert.equal(head.body.length, 0);
    assert.equal((await send(port, "/")).body.toString(), readFileSync(join(site, "index.html"), "utf8"));
  });

  await t.test(
    "refusals: malformed URLs, other methods, paths out of the folder, foreign hosts",
    async () => {
      const cases = [
        { path: "/%E0%A4%A", status: 400 },
        { path: "/%", status: 400 },
        { path: "/%zz", status: 400 },
        { path: "/%C0%AE", status: 400 },
        { path: "/index.html%00.txt", status: 400 },
        { path: "/index.html", method: "POST", status: 405 },
        { path: "/index.html", method: "PUT", status: 405 },
        { path: "/index.html", method: "DELETE", status: 405 },
        { path: "/index.html", method: "OPTIONS", status: 405 },
        { path: "/index.html", method: "TRACE", status: 405 },
        { path: "/..%2Fsite2%2Fsecret.txt", status: 404 },
        { path: "/..%2Foutside.txt", status: 404 },
        { path: "/../outside.txt", status: 404 },
        { path: "/..%2F..%2Fetc%2Fpasswd", status: 404 },
        { path: "/link-out.txt", status: 404 },
        { path: "/dir-out/secret.txt", status: 404 },
        { path: "/link-in.html", status: 200 },
        { path: "/emulators", status: 404 },
        { path: "/missing.js", status: 404 },
        { path: "/index.html", headers: { Host: "evil.example" }, status: 421 },
        { path: "/index.html", headers: { Host: `evil.example:${port}` }, status: 421 },
        { path: "/index.html", headers: { Host: "127.0.0.1:1" }, status: 421 },
        { path: "/index.html", headers: { Host: `localhost:${port}` }, status: 200 },
      ];
      for (const c of cases) {
        const r = await send(port, c.path, c);
        assert.equal(r.status, c.status, `${c.method ?? "GET"} ${c.path} ${JSON.stringify(c.headers ?? {})}`);
        assert.ok(!r.body.toString().includes("secret"), `${c.path} gave the sibling's file`);
        if (c.status === 405) assert.equal(r.headers.allow, "GET, HEAD");
      }
      assert.equal((await send(port, "/index.html")).status, 200, "the server stopped answering");
    },
  );
});

test("Serve says in one line that the port is taken", async () => {
  const { root, site } = makeSite();
  const { server, url } = await ServeFolder(site);
  try {
    const port = new URL(url).port;
    const r = spawnSync(process.execPath, [serveScript, site, port], { encoding: "utf8", timeout: 10000 });
    assert.equal(r.status, 1);
    assert.equal(r.stderr, `Serve: port ${port} is in use\n`);
  } finally {
    server.close();
    rmSync(root, { recursive: true, force: true });
  }
});

test("Serve streams 500 concurrent downloads of a large file in bounded memory", async () => {
  const { root, site } = makeSite();
  const child = spawn(process.execPath, [serveScript, site], { stdio: ["ignore", "pipe", "inherit"] });
  try {
    const url = await new Promise((ok, fail) => {
      child.stdout.on("data", (d) => {
        const m = /http:\/\/127\.0\.0\.1:\d+\//.exec(d.toString());
        if (m) ok(m[0]);
      });
      child.once("exit", (code) => fail(new Error(`Serve exited with ${code}`)));
    });
    const port = Number(new URL(url).port);
    const peak = () =>
      Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"))[1]) / 1024;
    const before = peak();
    // 500 at once, 2 GiB in all: read whole per request that would be 2 GiB resident.
    const lengths = await Promise.all(
      Array.from(
        { length: 500 },
        () =>
          new Promise((resolve, reject) => {
            const req = request({ host: "127.0.0.1", port, path: "/big.bin", agent: false }, (res) => {
              let length = 0;
              res.on("data", (d) => (length += d.length));
              res.on("end", () => resolve(length));
            });
            req.on("error", reject);
            req.end();
          }),
      ),
    );
    assert.deepEqual(new Set(lengths), new Set([4 << 20]), "a download came short");
    const grown = peak() - before;
    console.log(`Serve's peak resident memory grew by ${grown.toFixed(0)} MiB over 500 downloads of 4 MiB`);
    assert.ok(grown < 300, `Serve grew by ${grown.toFixed(0)} MiB`);
    // Once the crowd has gone (its file handles closed), the server answers as before.
    await new Promise((ok) => setTimeout(ok, 300));
    assert.equal((await send(port, "/index.html")).status, 200, "the server stopped answering");
  } finally {
    child.kill();
    rmSync(root, { recursive: true, force: true });
  }
});
