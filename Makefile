# Front door: `make run` plays the game, `make test` proves it. Each installs what it is missing,
# and only what it needs (tools/install-deps.sh lists the groups).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

# What each command needs installed, and whether its build holds the tests and benchmarks.
DEPS_GROUPS = build test
TESTS = ON
run: DEPS_GROUPS = build
run: TESTS = OFF
install: DEPS_GROUPS = build
install: TESTS = OFF
bench: DEPS_GROUPS = bench
fuzz: DEPS_GROUPS = fuzz
deb: DEPS_GROUPS = package

.PHONY: run test test-sanitize bench fuzz deps build install deb deb-test clean web web-serve web-test web-bench

deps:
	@tools/install-deps.sh $(DEPS_GROUPS)

build: deps
	cmake -S . -B $(BUILD) -DPIPWICK_TESTS=$(TESTS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pipwick

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The sanitized run also reads the font from the system, as the Debian package does.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DPIPWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DPIPWICK_SYSTEM_FONT=ON"

# `make install PREFIX=~/.local`; DESTDIR=... stages the files under another root.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian packages, built from debian/ with dpkg-buildpackage in a copy of the sources under
# build-deb/, which receives the source package, pipwick_VERSION_ARCH.deb and its -dbgsym package
# (tools/build-deb.sh). WERROR=ON makes warnings errors, with Debian's compiler flags.
WERROR ?= OFF
deb: deps
	JOBS=$(JOBS) WERROR=$(WERROR) tools/build-deb.sh build-deb

# The package's autopkgtest (debian/tests) on what `make deb` built, run on this machine with
# autopkgtest's null runner: it installs the package here (as root, through sudo otherwise).
deb-test: DEPS_GROUPS = package
deb-test: deps
	@ls build-deb/pipwick_*.changes >/dev/null 2>&1 || { echo "no package in build-deb/: run make deb first"; exit 1; }
	$(if $(filter 0,$(shell id -u)),,sudo) autopkgtest build-deb/pipwick_*.changes -- null

bench: build
	tools/run-benchmarks.sh $(BUILD)

FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPIPWICK_FUZZ=ON -DPIPWICK_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_tiled_reader fuzz_tmx_reader fuzz_tsx_reader fuzz_pictures
	tools/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

# The browser build: its libraries come from tools/web/build-deps.sh, built once into a cache.
# The folder is configured only when it is new or its settings (the libraries' prefix, which
# follows the compiler's version, and CMAKE_FLAGS) changed: the build itself configures again
# when a CMakeLists.txt changes, and a needless configure costs seconds (emcc is asked again).
WEB_BUILD ?= build-web
WEB_PORT ?= 8080
WEB_BIND ?= 127.0.0.1
web:
	@prefix=$$(JOBS=$(JOBS) tools/web/build-deps.sh) && settings="$$prefix $(CMAKE_FLAGS)" && \
	if [ ! -f $(WEB_BUILD)/CMakeCache.txt ] || \
	   [ "$$(cat $(WEB_BUILD)/configured-with 2>/dev/null)" != "$$settings" ]; then \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DPIPWICK_WEB_PREFIX=$$prefix -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node $(CMAKE_FLAGS) >/dev/null && \
	  echo "$$settings" >$(WEB_BUILD)/configured-with; \
	fi
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)

web-serve: web
	tools/web/serve.py --bind $(WEB_BIND) $(WEB_BUILD) $(WEB_PORT)

tests/web/node_modules: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund
	@touch $@

# The browser test compares the page's level reports and first frames with the desktop map checker's.
web-test: DEPS_GROUPS = build
web-test: web tests/web/node_modules deps
	cmake -S . -B $(BUILD) -DPIPWICK_TESTS=$(TESTS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target pipwick-mapcheck
	node tests/web/e2e.mjs $(WEB_BUILD) Data /usr/share/emscripten/tools/file_packager.py $(BUILD)/pipwick-mapcheck

web-bench: web tests/web/node_modules
	node bench/web/bench.mjs $(WEB_BUILD)

clean:
	rm -rf build build-sanitize build-fuzz build-deb build-web
