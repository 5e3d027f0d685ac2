# A thin wrapper over the CMake presets.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build test sanitize demo bench package install format clean

build:
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --preset release -j $(JOBS)

sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

demo: build
	@examples/demo.sh build/release/quorlen

bench:
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bench/run.sh

package: build
	cd build/release && cpack -G DEB

install: build
	cmake --install build/release --prefix "$(PREFIX)"

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf build
