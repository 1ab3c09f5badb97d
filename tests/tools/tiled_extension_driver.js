// Drives the Pipwick extension inside Tiled for test_tiled_extension.py, through Tiled's own
// scripting: once the session's map is open it runs "Check with Pipwick", activates each issue the
// check listed, saves a map in the project and one outside it, runs each of the project's commands
// on the game's level, and writes what it saw to tiled-extension-results.json beside this file.
var pipwickDriver = (function () {
    var here = __filename.substring(0, __filename.lastIndexOf("/"));
    var project = here.substring(0, here.lastIndexOf("/"));
    var done = false;
    var results = { steps: [] };

    function write() {
        var file = new TextFile(project + "/tiled-extension-results.json", TextFile.WriteOnly);
        file.write(JSON.stringify(results, null, 1));
        file.commit();
    }

    function step(name, body) {
        try {
            results[name] = body();
            results.steps.push(name);
        } catch (failure) {
            results[name] = { failed: String(failure) };
        }
    }

    function layerNames(layers) {
        return layers.map(function (layer) { return layer.name; });
    }

    function checked(findings) {
        return findings.map(function (found) {
            var selected = found.activate();
            return { severity: found.severity, code: found.code, text: found.text, selected: layerNames(selected),
                     current: tiled.activeAsset.currentLayer ? tiled.activeAsset.currentLayer.name : null,
                     active: tiled.activeAsset.fileName };
        });
    }

    function saveChanged(map) {
        tiled.activeAsset = map;
        map.setProperty("saved by the test", true);
        var before = pipwickCheck.runs;
        tiled.trigger("Save");
        return { file: map.fileName, modified: map.modified, checks: pipwickCheck.runs - before };
    }

    function run(map) {
        step("registered", function () { return tiled.actions.indexOf("PipwickCheck") >= 0; });
        step("action", function () {
            var before = pipwickCheck.runs;
            tiled.trigger("PipwickCheck");
            return { checks: pipwickCheck.runs - before, file: pipwickCheck.last.file,
                     findings: checked(pipwickCheck.last.findings) };
        });
        step("saveInProject", function () { return saveChanged(map); });
        step("saveOutside", function () { return saveChanged(tiled.open(project + "/../outside/other.tmx")); });
        step("commands", function () {
            var level = tiled.open(project + "/Data/Level 1.tmj");
            tiled.activeAsset = level;
            var names = ["Play in Pipwick (build tree)", "Play in Pipwick (installed)"];
            names.forEach(function (name) { tiled.executeCommand(name, false); });
            return { names: names, active: tiled.activeAsset.fileName };
        });
        step("levelCheck", function () {
            tiled.trigger("PipwickCheck");
            return { file: pipwickCheck.last.file };
        });
        write();
    }

    tiled.activeAssetChanged.connect(function (asset) {
        if (done || !asset || !asset.isTileMap) return;
        done = true;
        run(asset);
    });
    return results;
})();
