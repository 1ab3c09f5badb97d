// The page as `make web-serve` sends it: the build's brotli and gzip copies of each file, the
// encoding chosen from the browser's Accept-Encoding, the plain file where no copy fits,
// HTTP/1.1 with the caching headers and a 304 on revalidation, and nothing from outside the
// served folder. Requests are raw (node:http), so the bytes on the wire are what is checked.
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { GamePage, check, decodePng, serve } from "./harness.mjs";

const COMPRESSED = {
  "index.html": "text/html; charset=utf-8",
  "index.js": "text/javascript; charset=utf-8",
  "index.wasm": "application/wasm",
  "pipwick-data.js": "text/javascript; charset=utf-8",
  "pipwick.data": "application/octet-stream",
};
const SUFFIX = { br: ".br", gzip: ".gz", identity: "" };

// Accept-Encoding as browsers and tools send it, and the coding the server has to answer with.
const NEGOTIATIONS = [
  ["gzip, deflate, br, zstd", "br"],
  ["br", "br"],
  ["*", "br"],
  ["gzip", "gzip"],
  ["gzip, br;q=0.5", "gzip"],
  ["br;q=0, gzip", "gzip"],
  [undefined, "identity"],
  ["", "identity"],
  ["identity", "identity"],
  ["deflate, zstd", "identity"],
  ["br;q=0, gzip;q=0", "identity"],
];

// One request; resolves to { status, version, headers, body }.
function fetchRaw(url, path, headers = {}, method = "GET") {
  const { hostname, port } = new URL(url);
  return new Promise((done, fail) => {
    const sent = request({ hostname, port, path, method, headers, agent: false }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => done({ status: response.statusCode, version: response.httpVersion,
        headers: response.headers, body: Buffer.concat(chunks) }));
    });
    sent.on("error", fail);
    sent.end();
  });
}

const acceptHeader = (accept) => (accept === undefined ? {} : { "Accept-Encoding": accept });

function checkCopies(buildDir) {
  for (const name of Object.keys(COMPRESSED)) {
    const plain = readFileSync(join(buildDir, name));
    const br = readFileSync(join(buildDir, `${name}.br`));
    const gz = readFileSync(join(buildDir, `${name}.gz`));
    check(brotliDecompressSync(br).equals(plain), `${name}.br does not hold ${name}`);
    check(gunzipSync(gz).equals(plain), `${name}.gz does not hold ${name}`);
    check(br.length < plain.length && gz.length < plain.length,
      `${name}'s copies are no smaller: ${plain.length}, brotli ${br.length}, gzip ${gz.length}`);
  }
}

async function checkNegotiation(buildDir, url) {
  for (const [name, type] of Object.entries(COMPRESSED)) {
    for (const [accept, coding] of NEGOTIATIONS) {
      const what = `${name} for Accept-Encoding ${JSON.stringify(accept)}`;
      const got = await fetchRaw(url, `/${name}`, acceptHeader(accept));
      const want = readFileSync(join(buildDir, name + SUFFIX[coding]));
      check(got.status === 200 && got.version === "1.1", `${what}: ${got.status} over HTTP/${got.version}`);
      check((got.headers["content-encoding"] ?? "identity") === coding,
        `${what}: sent as ${got.headers["content-encoding"]}, want ${coding}`);
      check(got.headers["content-type"] === type, `${what}: Content-Type ${got.headers["content-type"]}`);
      check(/accept-encoding/i.test(got.headers.vary ?? ""), `${what}: Vary is ${got.headers.vary}`);
      check(got.headers["cache-control"] === "no-cache", `${what}: Cache-Control is ${got.headers["cache-control"]}`);
      check(got.body.equals(want) && Number(got.headers["content-length"]) === want.length,
        `${what}: the body is not the ${coding} file`);
    }
  }
  const refused = await fetchRaw(url, "/index.wasm", { "Accept-Encoding": "identity;q=0, gzip;q=0, br;q=0" });
  check(refused.status === 406, `refusing every coding gives ${refused.status}, want 406`);
  const head = await fetchRaw(url, "/index.wasm", { "Accept-Encoding": "br" }, "HEAD");
  check(head.status === 200 && head.body.length === 0 &&
    Number(head.headers["content-length"]) === readFileSync(join(buildDir, "index.wasm.br")).length,
    "HEAD does not describe the brotli file without sending it");
}

// Each coding of a file is its own version: its ETag revalidates it, and only it.
async function checkRevalidation(url) {
  for (const accept of ["br", "gzip", "identity"]) {
    const first = await fetchRaw(url, "/index.js", { "Accept-Encoding": accept });
    const { etag, "last-modified": modified } = first.headers;
    check(etag && modified, `index.js (${accept}) has ETag ${etag} and Last-Modified ${modified}`);
    const byTag = await fetchRaw(url, "/index.js", { "Accept-Encoding": accept, "If-None-Match": etag });
    check(byTag.status === 304 && byTag.body.length === 0 && byTag.headers.etag === etag,
      `revalidating index.js (${accept}) by its ETag gives ${byTag.status}`);
    const byDate = await fetchRaw(url, "/index.js", { "Accept-Encoding": accept, "If-Modified-Since": modified });
    check(byDate.status === 304, `revalidating index.js (${accept}) by its date gives ${byDate.status}`);
  }
  const gzipTag = (await fetchRaw(url, "/index.js", { "Accept-Encoding": "gzip" })).headers.etag;
  const other = await fetchRaw(url, "/index.js", { "Accept-Encoding": "br", "If-None-Match": gzipTag });
  check(other.status === 200 && other.headers["content-encoding"] === "br",
    `the gzip version's ETag revalidates the brotli one (${other.status})`);
}

// A copy older than its file is stale and is passed over; so are a missing copy, paths that
// lead out of the folder (by "..", its escapes, or a link), and the build's other files.
async function checkFallbackAndEscapes(buildDir) {
  const scratch = mkdtempSync(join(tmpdir(), "pipwick-web-served-"));
  const page = join(scratch, "page");
  try {
    mkdirSync(page);
    const files = ["index.html", "index.html.br", "index.html.gz", "index.js", "index.js.br", "icon.png", "LICENSE"];
    for (const name of files) {
      cpSync(join(buildDir, name), join(page, name), { preserveTimestamps: true });
    }
    const later = new Date(Date.now() + 5000);
    utimesSync(join(page, "index.html"), later, later);
    writeFileSync(join(scratch, "outside.html"), "not part of the page");
    writeFileSync(join(page, "CMakeCache.txt"), "a build file");
    symlinkSync(join(scratch, "outside.html"), join(page, "linked.html"));
    const { server, url } = await serve(page);
    try {
      check(new URL(url).hostname === "127.0.0.1", `the server listens on ${url}, not on the loopback only`);
      const cases = [["/index.html", "identity", "a stale copy"], ["/index.js", "br", "a fresh copy"],
        ["/icon.png", "identity", "a file without copies"], ["/LICENSE", "identity", "the licence"]];
      for (const [path, coding, what] of cases) {
        const got = await fetchRaw(url, path, { "Accept-Encoding": "gzip, br" });
        check(got.status === 200 && (got.headers["content-encoding"] ?? "identity") === coding,
          `${what} (${path}): ${got.status}, sent as ${got.headers["content-encoding"]}, want ${coding}`);
      }
      const licence = await fetchRaw(url, "/LICENSE");
      check(licence.headers["content-type"] === "text/plain; charset=utf-8",
        `the licence comes as ${licence.headers["content-type"]}`);
      for (const path of ["/../outside.html", "/%2e%2e/outside.html", "/..%2foutside.html", "/linked.html",
        "/CMakeCache.txt", "/index.html%00.png", "//etc/passwd"]) {
        const got = await fetchRaw(url, path);
        check(got.status === 404, `${path} gives ${got.status}, want 404`);
      }
    } finally {
      server.close();
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
}

// In the browser: the page comes compressed, and its icon is the game's.
async function checkInBrowser(context, url, buildDir) {
  const game = await GamePage.open(context, url);
  const wasm = await game.page.evaluate(() => {
    const entry = performance.getEntriesByType("resource").find((e) => e.name.endsWith("/index.wasm"));
    return entry && { encoded: entry.encodedBodySize, decoded: entry.decodedBodySize };
  });
  const brotliSize = readFileSync(join(buildDir, "index.wasm.br")).length;
  check(wasm && wasm.encoded === brotliSize && wasm.decoded === readFileSync(join(buildDir, "index.wasm")).length,
    `the browser did not get index.wasm as brotli: ${JSON.stringify(wasm)}, the copy is ${brotliSize} bytes`);
  const href = await game.page.evaluate(() => document.querySelector("link[rel=icon]")?.href);
  check(href === new URL("icon.png", url).href, `the page's icon is ${href}`);
  const icon = decodePng(readFileSync(join(buildDir, "icon.png")));
  check(icon.width === 64 && icon.height === 64 && icon.bbox((r, g, b) => r + g + b > 0),
    `the icon is ${icon.width} x ${icon.height} and has nothing on it`);
  return wasm;
}

export async function caseServedFiles(context, url, buildDir) {
  checkCopies(buildDir);
  await checkNegotiation(buildDir, url);
  await checkRevalidation(url);
  await checkFallbackAndEscapes(buildDir);
  const wasm = await checkInBrowser(context, url, buildDir);
  console.log(`served: index.wasm came as ${wasm.encoded} bytes of brotli for ${wasm.decoded}`);
}
