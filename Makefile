# The two commands of a newcomer: `make demo` and `make test`. Both install what is missing first.
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ clang binutils python3 libgtest-dev libgmock-dev libbenchmark-dev \
            libtiff-dev libpng-dev nlohmann-json3-dev libcli11-dev clang-format clang-tidy valgrind \
            libclang-rt-14-dev libcpp-httplib-dev pkg-config chromium chromium-driver python3-selenium libabsl-dev \
            libxxhash-dev
# The Windows build and its run under Wine; the posix flavour of MinGW-w64 has the C++ threads.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 googletest
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                 LSAN_OPTIONS=exitcode=23

.PHONY: all deps deps-windows build demo validate test test-legs legs-build-normal legs-check-normal \
        legs-build-clang legs-check-clang legs-build-sanitize legs-check-sanitize legs-build-windows legs-check-windows \
        build-normal build-clang build-sanitize \
        build-windows-plugin check-normal check-clang check-sanitize check-windows-plugin test-normal test-clang test-sanitize test-windows \
        test-windows-plugin windows bench format tidy clean reliability fuzz build-fuzz build-tsan dist dist-twice package

# make fuzz SECONDS=N runs each fuzz target N seconds; make reliability runs each FUZZ_SECONDS.
SECONDS ?= 60
FUZZ_SECONDS ?= 20

all: build

# $(1): the packages to install when missing
define install_missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))

# $(1): build folder, $(2): extra configure arguments, $(3): the targets to build (empty: all)
define configure_and_build
	cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(2) > /dev/null
	cmake --build $(1) -j $(JOBS) $(if $(3),--target $(3))
endef

build: deps
	$(call configure_and_build,build,$(NORMAL_CONFIG))

# The program and the plug-in it runs, nothing else.
demo: deps
	$(call configure_and_build,build,$(NORMAL_CONFIG),morvane-host)
	./build/bin/morvane-host

validate: build
	./build/bin/morvane-host validate build/bin/tarrowtool.so

# The SDK as build/morvane-sdk-*.tar.gz and build/morvane-sdk_*.deb.
package: build
	cmake --build build --target package

# Every leg of the suite, then the time it took, also when a leg failed. The Windows run is the short one:
# the plug-in tests, the fault sweeps among them.
test:
	@start=$$(date +%s); status=0; \
	$(MAKE) --no-print-directory test-legs || status=$$?; \
	seconds=$$(( $$(date +%s) - start )); \
	echo "make test took $$((seconds / 60)) min $$((seconds % 60)) s$$([ $$status = 0 ] || echo ', and failed')"; \
	exit $$status

# The legs as one graph, run two jobs at a time: the builds one after another, each leg's tests as soon
# as its build is done, beside the next build or the other legs' tests. A test run leaves the processors
# idle much of the time, waiting on the programs it starts.
test-legs:
	@$(MAKE) --no-print-directory -j2 --output-sync=target legs-check-normal legs-check-clang legs-check-sanitize \
	  legs-check-windows

legs-build-normal legs-build-clang legs-build-sanitize: legs-build-%:
	@$(MAKE) --no-print-directory build-$*
legs-check-normal legs-check-clang legs-check-sanitize: legs-check-%: legs-build-%
	@$(MAKE) --no-print-directory check-$*
legs-build-clang: legs-build-normal
legs-build-sanitize: legs-build-clang
legs-build-windows: legs-build-sanitize
	@if $(MAKE) --no-print-directory deps-windows; then \
	  $(MAKE) --no-print-directory build-windows-plugin; \
	else \
	  echo "SKIPPED the Windows run: MinGW-w64 and Wine cannot be installed here ($(WINDOWS_PACKAGES))"; \
	fi
legs-check-windows: legs-build-windows
	@if dpkg -s $(WINDOWS_PACKAGES) > /dev/null 2>&1; then $(MAKE) --no-print-directory check-windows-plugin; fi

# Each build of the suite carries its own part besides: the normal one the browser and release tests and
# the benchmarks, the sanitizer one the fuzz replays. Every build carries line tables only (function
# names and source lines for backtraces, profiles and the benchmarks' explanations), and the sanitizer
# build is optimised at -O1, its usual level: full debug information and -O2 there were half their
# time. For a debugger's view of variables, configure a folder of your own with -DCMAKE_BUILD_TYPE=Debug.
line_tables = -DCMAKE_C_FLAGS_RELWITHDEBINFO="$(1) -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$(1) -g1 -DNDEBUG"
NORMAL_CONFIG := $(call line_tables,-O2)
CLANG_CONFIG := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMRV_FUZZ_REPLAYS=OFF -DMRV_BENCHMARKS=OFF \
                $(call line_tables,-O2)
SANITIZE_CONFIG := -DMRV_SANITIZE=ON $(call line_tables,-O1)

test-normal: build-normal
	@$(MAKE) --no-print-directory check-normal

test-clang: build-clang
	@$(MAKE) --no-print-directory check-clang

test-sanitize: build-sanitize
	@$(MAKE) --no-print-directory check-sanitize

build-normal: deps
	$(call configure_and_build,build,$(NORMAL_CONFIG) -DMRV_BROWSER_TESTS=ON -DMRV_RELEASE_TESTS=ON -DMRV_FUZZ_REPLAYS=OFF)

build-clang: deps
	$(call configure_and_build,build-clang,$(CLANG_CONFIG))

build-sanitize: deps
	$(call configure_and_build,build-sanitize,$(SANITIZE_CONFIG))

check-normal:
	ctest --test-dir build --output-on-failure -j $(JOBS)

check-clang:
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

check-sanitize:
	$(SANITIZER_ENV) ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# tarrowtool.dll, the stand-in host and the tests, built with MinGW-w64 by the windows preset.
windows: deps deps-windows
	cmake --preset windows $(call line_tables,-O2) > /dev/null
	cmake --build build-windows -j $(JOBS) $(WINDOWS_TARGETS)

test-windows: windows
	ctest --preset windows -j $(JOBS)

test-windows-plugin: build-windows-plugin
	@$(MAKE) --no-print-directory check-windows-plugin

build-windows-plugin: WINDOWS_TARGETS = --target plugin_tests
build-windows-plugin: windows

check-windows-plugin:
	ctest --preset windows -j $(JOBS) -L plugin

# The archives for the tool's users, in dist/ with their SHA256SUMS: each built as released (the same bytes
# from any checkout of a commit) in a folder of its own, then unpacked afresh and run by the stand-in host.
dist: deps deps-windows
	cmake -S . -B build-dist -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMRV_REPRODUCIBLE=ON -DBUILD_TESTING=OFF > /dev/null
	cmake --build build-dist -j $(JOBS) --target tarrowtool_archive_check
	cmake --preset windows -B build-dist-windows -DMRV_REPRODUCIBLE=ON -DBUILD_TESTING=OFF > /dev/null
	cmake --build build-dist-windows -j $(JOBS) --target tarrowtool_archive_check
	rm -rf dist
	python3 tools/release/release.py collect dist build-dist/dist/*.tar.gz build-dist-windows/dist/*.zip

# make dist in two fresh clones of this commit, one after the other, and their dist/ compared byte for byte.
dist-twice:
	tools/release/dist_twice.sh build-dist-twice $(JOBS)

build-fuzz: deps
	$(call configure_and_build,build-fuzz,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMRV_FUZZ=ON) --target fuzz_all

build-tsan: deps
	$(call configure_and_build,build-tsan,-DMRV_TSAN=ON) --target unit_tests

fuzz: build-fuzz
	tests/reliability/fuzz.sh build-fuzz/bin $(SECONDS)

# Every figure of the plug-in's reliability, one line each; fails when any falls short of its total.
reliability: build-fuzz build-tsan
	$(call configure_and_build,build,$(NORMAL_CONFIG))
	$(call configure_and_build,build-sanitize,$(SANITIZE_CONFIG))
	$(SANITIZER_ENV) tests/reliability/reliability.sh $(FUZZ_SECONDS)

# Every figure of the table measured in one run; the rows also go to build/bench/results.json.
bench: build
	python3 bench/report.py build/bin build/bench

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The checks of .clang-tidy over the stand-in host, with the normal build's compile commands, each file
# compiled alone (not in batches) in a folder of its own; every finding fails the target. Not part of
# make test: it takes a minute.
tidy: deps
	cmake -S . -B build-tidy -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(NORMAL_CONFIG) -DMRV_HOST_UNITY_BATCH=1 > /dev/null
	python3 -c "import json, os; host = os.getcwd() + '/host/'; print('\n'.join(sorted({e['file'] for e in \
	  json.load(open('build-tidy/compile_commands.json')) if e['file'].startswith(host)})))" | \
	  xargs -P $(JOBS) -n 4 clang-tidy -p build-tidy --quiet --header-filter='.*/host/.*' --warnings-as-errors='*' 2>/dev/null

clean:
	rm -rf build build-clang build-sanitize build-windows build-fuzz build-tsan build-tidy build-dist \
	       build-dist-windows build-dist-twice dist
