# The two commands of a newcomer: `make demo` and `make test`. Both install what is missing first.
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

PACKAGES := cmake ninja-build g++ clang binutils python3 libgtest-dev libgmock-dev libbenchmark-dev \
            libtiff-dev libpng-dev nlohmann-json3-dev libcli11-dev clang-format libcpp-httplib-dev pkg-config \
            chromium chromium-driver python3-selenium
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:strict_string_checks=1 \
                 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                 LSAN_OPTIONS=exitcode=23

.PHONY: all deps build demo test test-normal test-clang test-sanitize bench format clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

# $(1): build folder, $(2): extra configure arguments
define configure_and_build
	cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(2) > /dev/null
	cmake --build $(1) -j $(JOBS)
endef

build: deps
	$(call configure_and_build,build,)

demo: build
	./build/bin/morvane-host

test: test-normal test-clang test-sanitize

test-normal: deps
	$(call configure_and_build,build,-DMRV_BROWSER_TESTS=ON)
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-clang: deps
	$(call configure_and_build,build-clang,-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

test-sanitize: deps
	$(call configure_and_build,build-sanitize,-DMRV_SANITIZE=ON)
	$(SANITIZER_ENV) ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

bench: build
	./build/bin/mrv_bench --benchmark_format=json --benchmark_min_time=0.2 2>/dev/null | python3 bench/ratios.py

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-clang build-sanitize
