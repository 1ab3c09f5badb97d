// Level folders for the Level Lab: a designer's folder (picked, dropped or watched) or a level on
// the web, read into the page's file system. Only the files the map reads are read, as the game
// names them, and each is kept only when its path stays inside the level's folder.
window.PipwickLevelFiles = (function () {
  "use strict";

  const MAP_FILE = /\.(tmx|tmj)$/i;
  const LEVEL = "/level"; // the opened level's folder, the game's working directory
  const STAGING = "/level-next"; // where the next one is put together
  const FS = () => Module.FS;

  // The segments of a path from the level's folder, or null when it leads out of it (the game
  // names a file "../x.png" or "/home/x.png"): such a file is never read nor written.
  function segmentsInside(path) {
    if (typeof path !== "string" || path === "" || path.startsWith("/")) return null;
    const segments = path.split("/");
    return segments.every((segment) => segment !== "" && segment !== "." && segment !== "..") ? segments : null;
  }

  const isMap = (path) => MAP_FILE.test(path);
  const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

  // ---- where a level comes from ---------------------------------------------------------------
  // Each source has a `name`, `maps()` (the map files in it, as paths from its folder), and
  // `read(path)`: { bytes }, { directory: true } or { missing: true, why? }, or it throws with the
  // reason. A source that can be watched also has `stamp(path)`, which changes with every save.

  // Files already in the page (picked or dropped), by their paths inside the folder.
  function filesSource(name, files) {
    const folders = new Set();
    for (const path of files.keys()) {
      const segments = path.split("/");
      for (let end = 1; end < segments.length; ++end) folders.add(segments.slice(0, end).join("/"));
    }
    return {
      name,
      maps: async () => [...files.keys()].filter(isMap).sort(byName),
      async read(path) {
        const file = files.get(path);
        if (file) return { bytes: new Uint8Array(await file.arrayBuffer()) };
        return folders.has(path) ? { directory: true } : { missing: true };
      },
    };
  }

  // The files of an <input webkitdirectory>: each is named with the picked folder first.
  function fromFileList(list) {
    const files = new Map();
    let name = "";
    for (const file of list) {
      const [top, ...rest] = (file.webkitRelativePath || file.name).split("/");
      name ||= top;
      const path = rest.join("/");
      if (segmentsInside(path)) files.set(path, file);
    }
    return filesSource(name, files);
  }

  async function entriesOf(directory) {
    const reader = directory.createReader();
    const all = [];
    for (let batch = await readBatch(reader); batch.length; batch = await readBatch(reader)) all.push(...batch);
    return all;
  }
  const readBatch = (reader) => new Promise((done, fail) => reader.readEntries(done, fail));
  const fileOf = (entry) => new Promise((done, fail) => entry.file(done, fail));

  async function addEntry(entry, prefix, files) {
    const path = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (!segmentsInside(path)) return;
    if (entry.isFile) files.set(path, await fileOf(entry));
    else if (entry.isDirectory) for (const child of await entriesOf(entry)) await addEntry(child, path, files);
  }

  // What was dropped on the page: a folder (its files from inside it), or files as they are.
  async function fromDrop(transfer) {
    const entries = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    const files = new Map();
    if (entries.length === 1 && entries[0].isDirectory) {
      for (const child of await entriesOf(entries[0])) await addEntry(child, "", files);
      return filesSource(entries[0].name, files);
    }
    if (entries.length) {
      for (const entry of entries) await addEntry(entry, "", files);
    } else {
      for (const file of transfer.files) if (segmentsInside(file.name)) files.set(file.name, file);
    }
    return filesSource("the dropped files", files);
  }

  // A folder the browser keeps open (showDirectoryPicker, or the page's own storage): read anew
  // on every look, so it can be watched.
  function fromDirectoryHandle(folder) {
    async function find(path) {
      const segments = segmentsInside(path);
      if (!segments) return null;
      let at = folder;
      try {
        for (const segment of segments.slice(0, -1)) at = await at.getDirectoryHandle(segment);
        const last = segments.at(-1);
        return await at.getFileHandle(last).catch(() => at.getDirectoryHandle(last));
      } catch (error) {
        if (error.name === "NotFoundError" || error.name === "TypeMismatchError") return null;
        throw error;
      }
    }
    async function mapsIn(directory, prefix, found) {
      for await (const [name, handle] of directory.entries()) {
        const path = prefix ? `${prefix}/${name}` : name;
        if (handle.kind === "directory") await mapsIn(handle, path, found);
        else if (isMap(name)) found.push(path);
      }
      return found;
    }
    return {
      name: folder.name,
      maps: async () => (await mapsIn(folder, "", [])).sort(byName),
      async read(path) {
        const handle = await find(path);
        if (!handle) return { missing: true };
        if (handle.kind === "directory") return { directory: true };
        return { bytes: new Uint8Array(await (await handle.getFile()).arrayBuffer()) };
      },
      async stamp(path) {
        const handle = await find(path);
        if (!handle) return "missing";
        if (handle.kind === "directory") return "directory";
        const file = await handle.getFile();
        return `${file.size} ${file.lastModified}`;
      },
    };
  }

  // A level on the web: the map at `mapUrl`, and every file it names fetched from beside it.
  function fromWeb(mapUrl) {
    const folder = new URL(".", mapUrl);
    const mapName = decodeURIComponent(mapUrl.pathname.slice(folder.pathname.length));
    return {
      name: folder.href,
      maps: async () => [mapName],
      async read(path) {
        const segments = segmentsInside(path);
        const url = new URL(segments.map(encodeURIComponent).join("/"), folder);
        if (path === mapName) url.search = mapUrl.search;
        let response;
        try {
          response = await fetch(url);
        } catch (error) {
          throw new Error(`the network request failed (${error.message})`);
        }
        if (response.ok) return { bytes: new Uint8Array(await response.arrayBuffer()) };
        const why = `the server answered ${response.status} ${response.statusText}`.trim();
        if (response.status === 404 || response.status === 410) return { missing: true, why };
        throw new Error(why);
      },
    };
  }

  // ---- the page's file system ------------------------------------------------------------------
  function removeTree(path) {
    const fs = FS();
    if (!fs.analyzePath(path).exists) return;
    if (!fs.isDir(fs.stat(path).mode)) {
      fs.unlink(path);
      return;
    }
    for (const name of fs.readdir(path)) if (name !== "." && name !== "..") removeTree(`${path}/${name}`);
    fs.rmdir(path);
  }

  // Puts what `source` gave for `path` under `folder`: a file, a folder, or nothing. A file is
  // written beside its place and renamed into it, as an editor saves: the game's watch tells
  // each save by the new file, since this file system keeps times in whole seconds.
  function place(folder, path, got) {
    const fs = FS();
    const target = `${folder}/${path}`;
    if (got.missing || got.directory || (fs.analyzePath(target).exists && fs.isDir(fs.stat(target).mode))) {
      removeTree(target);
    }
    if (got.missing) return;
    if (got.directory) {
      fs.mkdirTree(target);
      return;
    }
    const parent = target.slice(0, target.lastIndexOf("/"));
    fs.mkdirTree(parent);
    const written = `${parent}/.pipwick-saving`;
    fs.writeFile(written, got.bytes);
    fs.rename(written, target);
  }

  // Reads each of `paths` from `source`; what leads out of the folder or cannot be had goes into
  // `problems` as "path: why". Resolves to [path, what it gave] for those it could read.
  async function readAll(source, paths, problems) {
    const read = [];
    for (const path of paths) {
      if (!segmentsInside(path)) {
        problems.push(`${path}: not read, as it lies outside the level's folder`);
        continue;
      }
      try {
        const got = await source.read(path);
        if (got.why) problems.push(`${path}: ${got.why}`);
        read.push([path, got]);
      } catch (error) {
        problems.push(`${path}: ${error.message}`);
      }
    }
    return read;
  }

  // The files the map reads, asked of the game with `folder` as its working directory.
  function filesMapReads(game, folder, mapPath) {
    const fs = FS();
    const before = fs.cwd();
    fs.chdir(folder);
    try {
      return game.filesMapReads(mapPath);
    } finally {
      fs.chdir(before);
    }
  }

  // Reads `wanted` and then whatever the map is found to read besides, round by round (the map,
  // then its tile set files, then their images), into `folder`. Each round is written at once,
  // between two frames, once all of it has been read. Resolves to every path asked for.
  async function gather(source, game, folder, mapPath, wanted, problems) {
    const asked = new Set();
    for (let round = 0; wanted.length && round < 8; ++round) {
      wanted.forEach((path) => asked.add(path));
      for (const [path, got] of await readAll(source, wanted, problems)) place(folder, path, got);
      wanted = filesMapReads(game, folder, mapPath).filter((path) => !asked.has(path));
    }
    return [...asked];
  }

  // Puts the level of `source` whose map is `mapPath` into the page's file system in place of
  // the last one, and makes its folder the working directory. Resolves to { files, problems }: the
  // paths it read or looked for, and "path: why" for each that could not be had.
  async function stage(source, game, mapPath) {
    const fs = FS();
    const problems = [];
    removeTree(STAGING);
    fs.mkdirTree(STAGING);
    const files = await gather(source, game, STAGING, mapPath, [mapPath], problems);
    fs.chdir("/");
    removeTree(LEVEL);
    fs.rename(STAGING, LEVEL);
    fs.chdir(LEVEL);
    return { files, problems };
  }

  // Looks at the level's files in `source` every `interval` ms; each save is read into the level's
  // folder (with whatever the map reads anew), then `saved()` is called. Resolves once `stillWanted`
  // says no, which it is asked before every look.
  async function watch(source, game, mapPath, files, stillWanted, saved, interval = 100) {
    const stamps = new Map();
    const stampAll = async (paths) => {
      for (const path of paths) stamps.set(path, await source.stamp(path).catch(() => "unreadable"));
    };
    await stampAll(files);
    while (stillWanted()) {
      await new Promise((done) => setTimeout(done, interval));
      if (!stillWanted()) return;
      const changed = [];
      for (const [path, stamp] of stamps) {
        if ((await source.stamp(path).catch(() => "unreadable")) !== stamp) changed.push(path);
      }
      if (!changed.length || !stillWanted()) continue;
      const problems = [];
      await stampAll(changed);
      for (const [path, got] of await readAll(source, changed, problems)) place(LEVEL, path, got);
      // A save may name files that were not read before: they are read and watched too.
      const more = filesMapReads(game, LEVEL, mapPath).filter((path) => !stamps.has(path));
      if (more.length) {
        const added = await gather(source, game, LEVEL, mapPath, more, problems);
        await stampAll(added.filter((path) => !stamps.has(path)));
      }
      saved(problems);
    }
  }

  return { fromFileList, fromDrop, fromDirectoryHandle, fromWeb, stage, watch, segmentsInside };
})();
