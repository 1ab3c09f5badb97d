// Level folders for the Level Lab: a designer's folder (picked, dropped or watched) or a level on
// the web, read into the page's file system. Only the files the map reads are read, as the game
// names them, and each is kept only when its path stays inside the level's files: the folder, or
// for a level on the web, its site, whose paths are mirrored under the level's root.
window.PipwickLevelFiles = (function () {
  "use strict";

  const MAP_FILE = /\.(tmx|tmj)$/i;
  const LEVEL = "/level"; // the opened level's root; the map's folder in it is the working directory
  const STAGING = "/level-next"; // where the next ones are put together, each in a folder of its own
  const FS = () => Module.FS;

  // The segments of a path from the level's folder, or null when it leads out of it (the game
  // names a file "../x.png" or "/home/x.png"): such a file is never read nor written.
  function segmentsInside(path) {
    if (typeof path !== "string" || path === "" || path.startsWith("/")) return null;
    const segments = path.split("/");
    return segments.every((segment) => segment !== "" && segment !== "." && segment !== "..") ? segments : null;
  }

  // A folder's `locate`: a file the game names lies at that path in the folder, if inside it.
  function insideFolder(path) {
    return segmentsInside(path) ? { at: path } : { refused: "not read, as it lies outside the level's folder" };
  }

  const isMap = (path) => MAP_FILE.test(path);
  const byName = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

  // ---- where a level comes from ---------------------------------------------------------------
  // Each source has a `name`; `home`, the map's folder as a path from the source's top ("" for a
  // folder); `maps()`, the map files, as paths from `home`; `locate(path)`, where a file the game
  // names from `home` lies: { at: its path from the top } or { refused: why it is not read }; and
  // `read(at)`: { bytes }, { directory: true } or { missing: true, why? }, or it throws with the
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
      home: "",
      locate: insideFolder,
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
      home: "",
      locate: insideFolder,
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

  // ---- a level on the web -------------------------------------------------------------------
  // Its files are laid out as its site's paths: the file at https://host/a/b.png lies at a/b.png
  // under the level's root, and the game, in the map's folder, finds each file that the map names
  // relative to itself where the site has it. Each name is read as the game reads it, as a path
  // (a "\", "%", "?" or "#" is part of a file's name), and the file is fetched from the address
  // that spells that path out, on the map's own site; so nothing is ever asked of another site,
  // and nothing lands outside the level's root.

  const ADDRESS = /^[a-z][a-z\d+.-]*:/i; // a name's segment that starts an address (https:, data:)
  const DRIVE = /^[a-z]:$/i; // C:, the top of a Windows drive

  // The folders and file of an address's path, as names; throws why they cannot be files.
  function namesInPath(url) {
    let names;
    try {
      names = url.pathname.split("/").slice(1).map(decodeURIComponent);
    } catch {
      throw new Error(`its path holds a broken %-escape: ${url.pathname}`);
    }
    if (names.some((name) => /[/\0]/.test(name)) || !segmentsInside(names.join("/"))) {
      throw new Error(`its path holds a name that cannot be a file's or a folder's: ${url.pathname}`);
    }
    return names;
  }

  // Why the address that a name holds (from its segment `address` on) is not fetched.
  function addressRefusal(address, origin) {
    let url;
    try {
      url = new URL(address);
    } catch {
      return "not fetched, as it is an address the page cannot read";
    }
    if (!/^https?:$/.test(url.protocol)) return `not fetched, as it is a ${url.protocol} address, not a file beside the map`;
    if (url.origin !== origin) return `not fetched, as it lies on another site (${url.origin}) than the map's (${origin})`;
    return "not fetched, as it is an address, where the game reads a file's path from the map's folder";
  }

  // Where a name the game gives (from the map's folder, `home`) lies on the map's site. A name
  // that a tile set in another folder holds comes with that folder before it, so an address may
  // start at any segment.
  function onSite(path, home, origin) {
    const names = path.split("/");
    const address = names.findIndex((name) => ADDRESS.test(name));
    if (path.startsWith("/") || (address >= 0 && DRIVE.test(names[address]))) {
      return { refused: "not fetched, as it is a path from the top of a disk, not from the map's folder" };
    }
    if (address >= 0) return { refused: addressRefusal(names.slice(address).join("/"), origin) };
    if (["", ".", ".."].includes(names.at(-1))) return { refused: "not fetched, as it names a folder" };
    const at = home ? home.split("/") : [];
    for (const name of names) {
      if (name === "..") {
        if (!at.length) return { refused: `not fetched, as it leads above the top of ${origin}` };
        at.pop();
      } else if (name !== "." && name !== "") {
        at.push(name);
      }
    }
    return { at: at.join("/") };
  }

  // The map at `mapUrl` (http or https), and every file it names relative to it, fetched from
  // its site; throws why such a map cannot be laid out as files.
  function fromWeb(mapUrl) {
    const names = namesInPath(mapUrl);
    const home = names.slice(0, -1).join("/");
    const mapAt = names.join("/");
    const { origin } = mapUrl;
    // A server on another site than the page's answers the page only if it allows it (CORS).
    const crossing = origin !== location.origin;
    return {
      name: new URL(".", mapUrl).href,
      home,
      maps: async () => [names.at(-1)],
      locate: (path) => onSite(path, home, origin),
      async read(at) {
        // Each name is escaped whole: none can become a "/", a ".." or another site on the way.
        const url = at === mapAt ? mapUrl : new URL(`/${at.split("/").map(encodeURIComponent).join("/")}`, origin);
        let response;
        try {
          response = await fetch(url);
        } catch (error) {
          const allow = crossing ? `; ${origin} must allow this page to read it (Access-Control-Allow-Origin)` : "";
          throw new Error(`the network request failed (${error.message})${allow}`);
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

  // Reads each of `paths` (as the game names them) from `source`; what lies outside its files or
  // cannot be had goes into `problems` as "path: why". Resolves to [where it lies, what it gave]
  // for those it could read.
  async function readAll(source, paths, problems) {
    const read = [];
    for (const path of paths) {
      const { at, refused } = source.locate(path);
      if (refused) {
        problems.push(`${path}: ${refused}`);
        continue;
      }
      try {
        const got = await source.read(at);
        if (got.why) problems.push(`${path}: ${got.why}`);
        read.push([at, got]);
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

  // The map's folder of `source` in the level's root `root`.
  const homeIn = (root, source) => (source.home ? `${root}/${source.home}` : root);

  // Reads `wanted` and then whatever the map is found to read besides, round by round (the map,
  // then its tile set files, then their images), into `root`, where the files `known` are already
  // as they are in `source`. Each round is written at once, between two frames, once all of it has
  // been read, unless `stillWanted` then says no. Resolves to every path it asked for: `wanted`
  // and those found besides; or to null when it stopped, as it was no longer wanted.
  async function gather(source, game, root, mapPath, wanted, problems, stillWanted, known = []) {
    const seen = new Set(known);
    const asked = [];
    for (let round = 0; wanted.length && round < 8; ++round) {
      wanted.forEach((path) => seen.add(path));
      asked.push(...wanted);
      const read = await readAll(source, wanted, problems);
      if (!stillWanted()) return null;
      for (const [at, got] of read) place(root, at, got);
      wanted = filesMapReads(game, homeIn(root, source), mapPath).filter((path) => !seen.has(path));
    }
    return asked;
  }

  let staged = 0; // each level put together has its own folder, so that two opened at once never mix

  // Puts the level of `source` whose map is `mapPath` into the page's file system in place of
  // the last one, and makes the map's folder the working directory. Resolves to { files,
  // problems }: the paths it read or looked for, and "path: why" for each that could not be had;
  // or to null, leaving the last one as it was, when `stillWanted` says no before it is all read
  // (another level was opened meanwhile).
  async function stage(source, game, mapPath, stillWanted) {
    const fs = FS();
    const problems = [];
    const staging = `${STAGING}/${++staged}`;
    fs.mkdirTree(homeIn(staging, source));
    const files = await gather(source, game, staging, mapPath, [mapPath], problems, stillWanted);
    if (!files) {
      removeTree(staging);
      return null;
    }
    fs.chdir("/");
    removeTree(LEVEL);
    fs.rename(staging, LEVEL);
    fs.chdir(homeIn(LEVEL, source));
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
      // A save may name files that were not read before: they are read and watched too, and the
      // files it left alone are not read again.
      const unchanged = [...stamps.keys()].filter((path) => !changed.includes(path));
      const asked = await gather(source, game, LEVEL, mapPath, changed, problems, stillWanted, unchanged);
      if (!asked) return;
      await stampAll(asked.filter((path) => !stamps.has(path)));
      if (stillWanted()) saved(problems);
    }
  }

  return { fromFileList, fromDrop, fromDirectoryHandle, fromWeb, stage, watch };
})();
