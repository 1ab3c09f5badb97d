// The Level Lab: a designer opens a level folder (picked, dropped, watched) or a level's address
// (?level=URL), reads the map checker's report of it, sees its first frame, and plays it with
// Start Game. The report, the frame and the play are the game's own code (level_lab.cpp).
(function () {
  "use strict";

  const Files = window.PipwickLevelFiles;
  const $ = (id) => document.getElementById(id);
  const panel = $("level-lab");
  const report = $("level-report");
  const preview = $("level-preview");
  const status = $("level-status");
  const problemList = $("level-problems");
  const mapChoice = $("level-map");
  const FRAME = { width: 1600, height: 900 };

  // ---- the game's side -------------------------------------------------------------------------
  let gameRuns;
  const gameReady = new Promise((done) => (gameRuns = done));
  const shown = Module.firstFrameShown;
  Module.firstFrameShown = function () {
    shown.call(this);
    gameRuns();
  };
  const game = {
    filesMapReads: (map) => JSON.parse(Module.ccall("pipwick_level_files", "string", ["string"], [map])),
    report: (map) => Module.ccall("pipwick_level_report", "string", ["string"], [map]),
    // The first frame as ImageData, or the reason it could not be drawn.
    firstFrame(map) {
      const why = Module.ccall("pipwick_level_preview", "string", ["string"], [map]);
      if (why) return why;
      const at = Module.ccall("pipwick_level_preview_pixels", "number", [], []);
      const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, at, FRAME.width * FRAME.height * 4);
      return new ImageData(new Uint8ClampedArray(pixels), FRAME.width, FRAME.height);
    },
    play: (map, watch) => Module.ccall("pipwick_play_level", null, ["string", "number"], [map, watch ? 1 : 0]),
  };

  // ---- the report in words ---------------------------------------------------------------------
  function item(list, className, text) {
    const entry = document.createElement("li");
    entry.className = className;
    entry.textContent = text;
    list.appendChild(entry);
  }

  function layerCounts(layers) {
    const kinds = Object.entries(layers).map(([kind, count]) => `${count} ${kind}`);
    return kinds.length ? kinds.join(", ") : "none";
  }

  // The checker's findings: its own messages, one a line, under a verdict.
  function showReport(json) {
    const found = JSON.parse(json).maps[0];
    report.dataset.report = json;
    report.replaceChildren();
    const title = document.createElement("h3");
    title.textContent = found.file;
    const verdict = document.createElement("p");
    verdict.className = found.ok ? "verdict good" : "verdict bad";
    verdict.textContent = found.error
      ? `The game refuses this map: ${found.error.message}`
      : found.ok
        ? "The game plays this map."
        : "The game stops at the first image it cannot load.";
    const summary = document.createElement("p");
    summary.textContent = `Layers: ${layerCounts(found.layers)}; tile sets: ${found.tileSets}; ` +
      `cells: ${found.cells}; images: ${found.images.length}`;
    const findings = document.createElement("ul");
    for (const layer of found.undrawableLayers) item(findings, "bad", layer.message);
    for (const image of found.missing) item(findings, "bad", `Missing image ${image.file}, used by ${image.users}`);
    for (const image of found.refused) {
      item(findings, "bad", `Refused image ${image.file}, used by ${image.users}: ${image.reason}`);
    }
    for (const warning of found.warnings) item(findings, "warning", `Warning: ${warning.message}`);
    if (found.notUtf8) item(findings, "warning", found.notUtf8.message);
    report.append(title, verdict, summary, findings);
  }

  function showFirstFrame(map) {
    const frame = game.firstFrame(map);
    const drawn = typeof frame !== "string";
    preview.hidden = !drawn;
    $("level-preview-missing").textContent = drawn ? "" : `No first frame: ${frame}`;
    if (drawn) preview.getContext("2d").putImageData(frame, 0, 0);
  }

  function showProblems(problems) {
    problemList.replaceChildren();
    for (const problem of problems) item(problemList, "bad", problem);
  }

  // ---- opening a level ---------------------------------------------------------------------
  // Each open (of a source, or of another of its maps) has its number, taken when it is asked for:
  // a later one ends the earlier, whose reading, watch and failure then come to nothing.
  let opening = 0;

  function say(text) {
    status.textContent = text;
  }

  async function showLevel(source, map, watch, mine) {
    const stillWanted = () => mine === opening;
    say(`Reading ${map}…`);
    const staged = await Files.stage(source, game, map, stillWanted);
    if (!staged || !stillWanted()) return;
    const { files, problems } = staged;
    const refresh = (more) => {
      showReport(game.report(map));
      showFirstFrame(map);
      showProblems(more);
    };
    refresh(problems);
    game.play(map, watch);
    say(`Start Game plays ${map}${watch ? ", reloaded on every save" : ""}. From ${source.name}.`);
    panel.dataset.level = map;
    panel.dataset.opened = String(mine);
    if (watch) Files.watch(source, game, map, files, stillWanted, refresh).catch(failedFor(mine));
  }

  // Opens `source` (a picked, dropped or watched folder, or a level on the web): its first map,
  // with the others to choose from.
  async function openLevel(sourcePromise, watch = false) {
    const mine = ++opening;
    showPanel(true);
    try {
      await gameReady;
      const source = await sourcePromise;
      const maps = await source.maps();
      if (mine !== opening) return;
      mapChoice.replaceChildren(...maps.map((map) => new Option(map, map)));
      $("level-map-choice").hidden = maps.length < 2;
      if (!maps.length) {
        say(`No map (.tmx or .tmj) in ${source.name}.`);
        return;
      }
      mapChoice.onchange = () => {
        const chosen = ++opening;
        showLevel(source, mapChoice.value, watch, chosen).catch(failedFor(chosen));
      };
      await showLevel(source, maps[0], watch, mine);
    } catch (error) {
      failedFor(mine)(error);
    }
  }

  function failed(error) {
    say(`The level could not be opened: ${error.message || error}`);
  }

  // What a failure of the open numbered `mine` says: nothing, once a later open took its place.
  const failedFor = (mine) => (error) => mine === opening && failed(error);

  // ?level=URL: a level on the web, for a designer who hosts one or a link in a bug report.
  function levelFromAddress() {
    const address = new URLSearchParams(location.search).get("level");
    if (address === null) return;
    showPanel(true); // what becomes of the address is said there
    let url;
    try {
      url = new URL(address, location.href);
    } catch {
      say(`?level= is not an address: ${address}`);
      return;
    }
    if (!/^https?:$/.test(url.protocol) || url.pathname.endsWith("/")) {
      say(`?level= names no map on the web: ${address}`);
      return;
    }
    openLevel(fetchedMapSource(url));
  }

  // The web level, once its map is known to come: a map that cannot be had opens nothing. The map
  // as it came is what the level reads, so that it is fetched once.
  async function fetchedMapSource(url) {
    const source = Files.fromWeb(url);
    const [map] = await source.maps();
    const { at, refused } = source.locate(map);
    const got = refused ? { missing: true, why: refused }
      : await source.read(at).catch((error) => ({ missing: true, why: error.message }));
    if (got.missing) throw new Error(`${map}: ${got.why}`);
    return { ...source, read: (path) => (path === at ? Promise.resolve(got) : source.read(path)) };
  }

  // ---- the panel and its ways in -----------------------------------------------------------------
  function showPanel(open) {
    panel.hidden = !open;
    $("level-lab-toggle").setAttribute("aria-expanded", String(open));
  }
  $("level-lab-toggle").addEventListener("click", () => showPanel(panel.hidden));
  $("level-lab-close").addEventListener("click", () => showPanel(false));

  $("level-folder").addEventListener("change", (event) => {
    if (event.target.files.length) openLevel(Promise.resolve(Files.fromFileList(event.target.files)));
  });

  const watchButton = $("level-watch");
  watchButton.hidden = typeof window.showDirectoryPicker !== "function";
  watchButton.addEventListener("click", async () => {
    let folder;
    try {
      folder = await window.showDirectoryPicker({ id: "pipwick-level", mode: "read" });
    } catch (error) {
      if (error.name !== "AbortError") failed(error);
      return;
    }
    watchFolder(folder);
  });

  // Watches a folder the browser keeps open: each save reloads the level and its report.
  function watchFolder(folder) {
    return openLevel(Promise.resolve(Files.fromDirectoryHandle(folder)), true);
  }

  document.addEventListener("dragover", (event) => {
    if (!event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (event) => {
    document.body.classList.remove("dropping");
    if (!event.dataTransfer.types.includes("Files")) return;
    event.preventDefault();
    openLevel(Files.fromDrop(event.dataTransfer));
  });

  levelFromAddress();
  // For whoever holds a folder the picker did not give (the page's own storage, a test).
  window.pipwickLevelLab = { watchFolder };
})();
