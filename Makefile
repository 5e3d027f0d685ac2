# A thin wrapper over the CMake presets. The program alone needs only a compiler, CMake and make;
# the targets that need more install it first through tools/need-packages.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

FUZZ_SECONDS ?= 60

# The packages' files carry the last commit's time, so that one commit packaged twice, in any
# folder and at any hour, gives the same bytes; a time set in the environment is kept. Only
# cpack is given it: the program's JSON takes its time from the same variable.
PACKAGE_TIME = SOURCE_DATE_EPOCH=$${SOURCE_DATE_EPOCH:-$$(git log -1 --format=%ct 2> /dev/null || date +%s)}

.PHONY: build test unit sanitize tidy demo bench fuzz package install format clean aarch64 armhf \
        windows x86-64-v3

# The program alone, in build/release; the tests build in build/test, so that neither build
# changes the other's options.
build:
	@tools/need-packages build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Every tier of the tests: unit, binary (the built program run as a sysop runs it) and e2e.
test:
	@tools/need-packages test
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

# The unit tests alone, which need GoogleTest and nothing more.
unit:
	@tools/need-packages unit
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS) -L unit

sanitize:
	@tools/need-packages test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# clang-tidy's checks in .clang-tidy, over the program and its tests as the test build compiles
# them; a finding fails.
tidy:
	@tools/need-packages unit tidy
	cmake --preset test
	run-clang-tidy -p build/test -quiet -extra-arg=-Wno-unknown-warning-option \
	  "$(CURDIR)/(src|tests)/" > build/test/clang-tidy.log 2>&1 || \
	  { grep -E "(warning|error):" build/test/clang-tidy.log | sort -u; exit 1; }

demo: build
	@examples/demo.sh build/release/quorlen

bench:
	@tools/need-packages build bench
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	bench/run.sh

# Each fuzz target for FUZZ_SECONDS seconds, from the seed corpus in fuzz/corpus.
fuzz:
	@tools/need-packages build fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	tools/run-fuzzers $(FUZZ_SECONDS)

package: build
	cd build/release && $(PACKAGE_TIME) cpack -G DEB

# The service runs the program where this install puts it.
install: build
	cmake --install build/release --prefix "$(PREFIX)"
	sed -i 's|^ExecStart=/usr/bin/quorlen |ExecStart=$(PREFIX)/bin/quorlen |' \
	  "$(DESTDIR)$(PREFIX)/lib/systemd/system/quorlen.service"

# The Raspberry Pi and Windows builds, each tested through its emulator and packaged in its folder:
# build/aarch64/quorlen_2.1_arm64.deb, build/armhf/quorlen_2.1_armhf.deb,
# build/windows/quorlen-2.1-win64.zip.
# Under wine a test process now and then fails to start, or its end is never reported, whatever
# the test: a test that fails is run once more, and none waits longer than five minutes. A test
# that fails twice fails the build.
EMULATED_RETRY_windows = --repeat until-pass:2 --timeout 300

aarch64 armhf windows:
	@tools/need-packages test cross
	cmake --preset $@
	cmake --build --preset $@ -j $(JOBS)
	ctest --preset $@ -j $(JOBS) $(EMULATED_RETRY_$@)
	cd build/$@ && $(PACKAGE_TIME) cpack

# Every processor feature of an AVX2 machine at compile time, so that no branch goes untried.
x86-64-v3:
	@tools/need-packages test
	cmake --preset $@
	cmake --build --preset $@ -j $(JOBS)
	ctest --preset $@ -j $(JOBS)

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf build
