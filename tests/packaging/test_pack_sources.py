#!/usr/bin/env python3
"""The upstream tarball of `make deb` (tools/pack-sources.sh): from a git checkout it holds the
files git tracks, as the work tree has them, and nothing else, whatever lies beside them."""
import pathlib
import subprocess
import tarfile
import tempfile
import unittest

PACK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "pack-sources.sh"

CHANGELOG = """pipwick (0.3.1-1) unstable; urgency=medium

  * A release.

 -- Pipwick maintainers <maintainers@pipwick.example>  Sat, 02 Mar 2024 10:00:00 +0000
"""
STAMP = 1709373600

TRACKED = {
    "debian/changelog": CHANGELOG,
    "debian/rules": "#!/usr/bin/make -f\n",
    "README.md": "# The game\n",
    "src/a file with spaces.cpp": "// kept\n",
    "Data/Level 1.tmj": "{}\n",
    ".gitignore": "/build*/\n*.key\n",
}
# Lying in the work tree, never added: ignored by .gitignore or not, none is packed.
UNTRACKED = {
    "notes.txt": "password\n",
    "src/scratch.cpp": "// a draft\n",
    "signing.key": "secret\n",
    "build/CMakeCache.txt": "built\n",
    "Data/Level 1.tmj~": "{}\n",
}


def git(root, *args):
    subprocess.run(["git", "-C", str(root), "-c", "user.name=Packer", "-c", "user.email=packer@pipwick.example",
                    *args], check=True, capture_output=True)


class PackSourcesTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.src = pathlib.Path(scratch.name) / "src"
        self.out = pathlib.Path(scratch.name) / "out"
        for name, text in {**TRACKED, "gone.txt": "deleted after its commit\n"}.items():
            (self.src / name).parent.mkdir(parents=True, exist_ok=True)
            (self.src / name).write_text(text)
        git(self.src, "init", "-q")
        git(self.src, "add", "-A")
        git(self.src, "commit", "-q", "-m", "sources")
        (self.src / "gone.txt").unlink()
        for name, text in UNTRACKED.items():
            (self.src / name).parent.mkdir(parents=True, exist_ok=True)
            (self.src / name).write_text(text)
        (self.src / "README.md").write_text("# The game, edited\n")

    def pack(self):
        done = subprocess.run([str(PACK), str(self.src), str(self.out)], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        return pathlib.Path(done.stdout.strip())

    def test_tarball_holds_the_tracked_files_alone(self):
        stage = self.pack()
        self.assertEqual(stage, self.out / "pipwick-0.3.1")
        with tarfile.open(self.out / "pipwick_0.3.1.orig.tar.xz") as tarball:
            members = tarball.getmembers()
            files = {member.name for member in members if member.isfile()}
            readme = tarball.extractfile("pipwick-0.3.1/README.md").read().decode()
        want = {f"pipwick-0.3.1/{name}" for name in TRACKED if not name.startswith("debian/")}
        self.assertEqual(files, want)
        self.assertEqual(readme, "# The game, edited\n", "a tracked file is packed as the work tree has it")
        self.assertEqual({(member.mtime, member.uid, member.gid) for member in members}, {(STAMP, 0, 0)})

    def test_staged_copy_holds_the_tracked_files_with_debian(self):
        stage = self.pack()
        staged = {str(path.relative_to(stage)) for path in stage.rglob("*") if path.is_file()}
        self.assertEqual(staged, set(TRACKED))


if __name__ == "__main__":
    unittest.main()
