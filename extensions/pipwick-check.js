// Tiled extension of the Pipwick project: "Check with Pipwick" (Map menu, and after each save of a
// map in the project's folders) runs pipwick-mapcheck --json on the map and lists what it finds in
// Tiled's Issues view; activating an issue selects the layer it names.
//
// It keeps to the scripting API of Tiled 1.8. That API has no word of the open project, so the
// project is this file's own: the one whose extensions folder holds it.

var pipwickCheck = (function () {
    var extensionsDir = parentOf(__filename);
    var projectDir = parentOf(extensionsDir);
    var state = { runs: 0, last: null };

    function parentOf(path) {
        return path.substring(0, path.lastIndexOf("/")) || "/";
    }

    function baseName(path) {
        return path.substring(path.lastIndexOf("/") + 1);
    }

    function readText(path) {
        var file = new TextFile(path, TextFile.ReadOnly);
        try {
            return file.readAll();
        } finally {
            file.close();
        }
    }

    // The folders the project lists, as absolute paths ending in "/".
    function projectFolders() {
        var folders = [];
        var projects = File.directoryEntries(projectDir, File.Files, File.Name).filter(function (name) {
            return /\.tiled-project$/.test(name);
        });
        projects.forEach(function (name) {
            var project = JSON.parse(readText(projectDir + "/" + name));
            (project.folders || []).forEach(function (folder) {
                var path = folder.charAt(0) === "/" ? folder : projectDir + "/" + folder;
                folders.push(path.replace(/\/+$/, "") + "/");
            });
        });
        return folders;
    }

    function inProject(fileName) {
        return projectFolders().some(function (folder) {
            return fileName.indexOf(folder) === 0;
        });
    }

    // The checker of the checkout the project lies in, when it has been built, else the one on PATH.
    function checkerProgram() {
        var built = projectDir + "/build/pipwick-mapcheck";
        return File.exists(built) ? built : "pipwick-mapcheck";
    }

    // The layers a finding's text names: "layer 'Ground'", "image layer 'Sky', tile set 'x'", "group 'Meadow'".
    function namedLayers(text) {
        var names = [];
        var pattern = /\b(?:layer|group) '([^']*)'/g;
        var found;
        while ((found = pattern.exec(text || "")) !== null) {
            names.push(found[1]);
        }
        return names;
    }

    function finding(severity, code, message, layers) {
        return { severity: severity, code: code, message: message, layers: layers };
    }

    // Each finding of one map's report, errors first: {severity, code, message, layers: {ids, names}}.
    function findingsOf(report) {
        var found = [];
        var undrawable = report.undrawableLayers || [];
        undrawable.forEach(function (layer) {
            found.push(finding("error", layer.code, layer.message, { ids: [layer.id], names: [layer.name] }));
        });
        var error = report.error;
        var undrawableCodes = ["object-layer", "image-layer-without-image"];
        if (error && !(undrawable.length > 0 && undrawableCodes.indexOf(error.code) >= 0)) {
            found.push(finding("error", error.code, error.message, { ids: [], names: namedLayers(error.message) }));
        }
        (report.missing || []).forEach(function (image) {
            found.push(finding("error", image.code, "missing image " + image.file + ", used by " + image.users,
                               { ids: [], names: namedLayers(image.users) }));
        });
        (report.refused || []).forEach(function (image) {
            found.push(finding("error", image.code, "image " + image.file + " is refused (" + image.reason + "), used by " +
                                   image.users, { ids: [], names: namedLayers(image.users) }));
        });
        (report.warnings || []).forEach(function (warning) {
            found.push(finding("warning", warning.code, warning.message, { ids: [], names: namedLayers(warning.message) }));
        });
        if (report.notUtf8) {
            found.push(finding("warning", report.notUtf8.code, report.notUtf8.message, { ids: [], names: [] }));
        }
        return found;
    }

    function eachLayer(container, visit) {
        for (var i = 0; i < container.layerCount; ++i) {
            var layer = container.layerAt(i);
            visit(layer);
            if (layer.isGroupLayer) {
                eachLayer(layer, visit);
            }
        }
    }

    // The map's layers that a finding names: by id where it gives one, else by name.
    function layersOf(map, wanted) {
        var byId = [];
        var byName = [];
        eachLayer(map, function (layer) {
            if (wanted.ids.indexOf(layer.id) >= 0) byId.push(layer);
            if (wanted.names.indexOf(layer.name) >= 0) byName.push(layer);
        });
        return byId.length > 0 ? byId : byName;
    }

    function openMap(fileName) {
        var open = tiled.openAssets.filter(function (asset) {
            return asset.isTileMap && asset.fileName === fileName;
        });
        return open.length > 0 ? open[0] : tiled.open(fileName);
    }

    // What activating an issue does: brings its map to the front and selects the layers it names.
    function selectLayers(fileName, wanted) {
        var map = openMap(fileName);
        if (!map || !map.isTileMap) return [];
        tiled.activeAsset = map;
        var layers = layersOf(map, wanted);
        if (layers.length > 0) {
            map.currentLayer = layers[0];
            map.selectedLayers = layers;
        }
        return layers;
    }

    // The issue's text: the map, the layer where the message does not name it, and the message.
    function issueText(fileName, found, map) {
        var layers = layersOf(map, found.layers);
        var unnamed = layers.filter(function (layer) {
            return namedLayers(found.message).indexOf(layer.name) < 0;
        });
        var where = unnamed.map(function (layer) {
            return "layer '" + layer.name + "': ";
        }).join("");
        return "Pipwick: " + baseName(fileName) + ": " + where + found.message;
    }

    function report(map, severity, message) {
        var text = "Pipwick: " + baseName(map.fileName) + ": " + message;
        if (severity === "error") tiled.error(text, function () {}); else tiled.warn(text, function () {});
    }

    // Runs the checker on the map as saved, and lists each finding; returns them.
    function check(map) {
        var fileName = map.fileName;
        state.runs += 1;
        state.last = { file: fileName, findings: [] };
        if (!fileName) {
            tiled.warn("Pipwick: save the map first: the checker reads it from its file", function () {});
            return state.last.findings;
        }
        if (map.modified) {
            report(map, "warning", "the map has changes that are not saved; it is checked as it was last saved");
        }
        var program = checkerProgram();
        var process = new Process();
        process.workingDirectory = parentOf(fileName);
        var output;
        try {
            process.exec(program, ["--json", "--", fileName], false);
            output = JSON.parse(process.readStdOut());
        } catch (failure) {
            report(map, "error", "could not run " + program + " --json: " + failure +
                   " (build the game, or install pipwick-mapcheck)");
            return state.last.findings;
        }
        var findings = [];
        output.maps.forEach(function (mapReport) {
            findings = findings.concat(findingsOf(mapReport));
        });
        findings.forEach(function (found) {
            var activated = function () {
                return selectLayers(fileName, found.layers);
            };
            var text = issueText(fileName, found, map);
            if (found.severity === "error") tiled.error(text, activated); else tiled.warn(text, activated);
            found.text = text;
            found.activate = activated;
        });
        var errors = findings.filter(function (found) { return found.severity === "error"; }).length;
        tiled.log("Pipwick: " + baseName(fileName) + ": " + errors + " errors, " + (findings.length - errors) +
                  " warnings");
        state.last.findings = findings;
        return findings;
    }

    var action = tiled.registerAction("PipwickCheck", function () {
        var map = tiled.activeAsset;
        if (!map || !map.isTileMap) {
            tiled.warn("Pipwick: open a map to check it", function () {});
            return;
        }
        check(map);
    });
    action.text = "Check with Pipwick";
    tiled.extendMenu("Map", [{ separator: true }, { action: "PipwickCheck" }]);

    tiled.assetSaved.connect(function (asset) {
        if (asset.isTileMap && inProject(asset.fileName)) check(asset);
    });

    // How many checks ran, and the last one's map and findings (each with its issue's text and
    // what activating it does): what the extension's test reads, since scripts cannot read the
    // Issues view.
    return state;
})();
