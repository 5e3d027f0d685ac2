# A thin wrapper over the CMake presets. The program alone needs only a compiler, CMake and make;
# the targets that need more install it first through tools/need-packages.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build test sanitize demo bench package install format clean

build:
	@tools/need-packages build
	cmake --preset release -DQUORLEN_BUILD_TESTS=OFF
	cmake --build --preset release -j $(JOBS)

test:
	@tools/need-packages test
	cmake --preset release -DQUORLEN_BUILD_TESTS=ON
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

sanitize:
	@tools/need-packages test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

demo: build
	@examples/demo.sh build/release/quorlen

bench:
	@tools/need-packages build bench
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
