// The page's loading: fetches the game's program and data with a progress bar of the bytes
// loaded, starts the game once both are in, and says which file failed and why when one fails.
(function () {
  "use strict";

  const overlay = document.getElementById("loading");
  const bar = document.getElementById("loading-bar");
  const said = document.getElementById("loading-text");
  const retry = document.getElementById("loading-retry");
  // The decoded size of each file, written in by the build: a compressed download tells the
  // page the bytes it has decoded, but not how many there will be.
  const expected = JSON.parse(overlay.dataset.pageBytes);
  const loaded = Object.fromEntries(Object.keys(expected).map((name) => [name, 0]));
  let failed = false;

  const megabytes = (bytes) => (bytes / 1e6).toFixed(1);

  function showProgress() {
    if (failed) return; // the failure's message stays
    const done = Object.values(loaded).reduce((sum, bytes) => sum + bytes, 0);
    // A host may send a file other than the one built; the bar never runs past its end.
    const total = Math.max(done, Object.values(expected).reduce((sum, bytes) => sum + bytes, 0));
    bar.max = total;
    bar.value = done;
    said.textContent = `Loading… ${megabytes(done)} MB of ${megabytes(total)} MB`;
  }

  // Loading stops at the first failure, which stays on the page with a way to try again.
  function fail(what, why) {
    // Once the game shows, it reports its own failures.
    if (failed || window.pipwickFirstFrameAt !== undefined) return;
    failed = true;
    overlay.hidden = false;
    bar.hidden = true;
    said.textContent = `The game could not be loaded: ${what}: ${why}.`;
    retry.hidden = false;
    window.pipwickLoadFailure = said.textContent;
  }

  // The response's body as it arrives, each piece counted towards the bar.
  async function fetchCounted(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      throw new Error(`${name}: the network request failed (${error.message})`);
    }
    if (!response.ok) throw new Error(`${name}: the server answered ${response.status} ${response.statusText}`.trim());
    const reader = response.body.getReader();
    return new ReadableStream({
      async pull(controller) {
        let piece;
        try {
          piece = await reader.read();
        } catch (error) {
          throw new Error(`${name}: the download broke off (${error.message})`);
        }
        if (piece.done) {
          controller.close();
          return;
        }
        loaded[name] += piece.value.byteLength;
        showProgress();
        controller.enqueue(piece.value);
      },
    });
  }

  // Tells a failure's file apart from its reason: "name: reason".
  function failWith(error) {
    const text = String(error && error.message ? error.message : error);
    const colon = text.indexOf(": ");
    if (colon > 0) fail(text.slice(0, colon), text.slice(colon + 2));
    else fail("the game", text);
  }

  function addScript(name) {
    const script = document.createElement("script");
    script.src = name;
    script.async = false; // in the order added: the data's loader before the game
    script.addEventListener("error", () => fail(name, "the script could not be loaded"));
    document.body.appendChild(script);
  }

  showProgress();
  // The program compiles while it downloads, as a browser does with index.wasm itself.
  const program = fetchCounted("index.wasm")
    .then((body) => {
      const wasm = new Response(body, { headers: { "Content-Type": "application/wasm" } });
      return WebAssembly.compileStreaming(wasm);
    })
    .catch((error) => {
      if (!(error instanceof WebAssembly.CompileError)) throw error;
      throw new Error(`index.wasm: not a program this browser runs (${error.message})`);
    });
  const data = fetchCounted("pipwick.data").then((body) => new Response(body).arrayBuffer());
  program.catch(failWith);

  // The runtime asks for both: the data's loader for its package, the game for its program.
  Module.instantiateWasm = (imports, receive) => {
    program
      .then((compiled) => WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled)))
      .catch(failWith);
    return {};
  };
  Module.onAbort = (what) => fail("the game", String(what));
  data.then((bytes) => {
    Module.getPreloadedPackage = (name) => (name.endsWith("pipwick.data") ? bytes : null);
    addScript("pipwick-data.js");
    addScript("index.js");
  }, failWith);
  retry.addEventListener("click", () => location.reload());
})();
