# Front door: `make run` plays the game, `make test` proves it. Both install what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test test-sanitize bench fuzz deps build clean

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/pipwick

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DPIPWICK_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

bench: build
	tools/run-benchmarks.sh $(BUILD)

FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DPIPWICK_FUZZ=ON -DPIPWICK_TESTS=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzz_tiled_reader
	tools/run-fuzz.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-sanitize build-fuzz
