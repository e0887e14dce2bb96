# The two commands of the README: `make run` and `make test`. Both install what is missing first.
PRESET ?= dev
BIN = build/$(PRESET)/src/app/kovs21

.PHONY: deps build run test asan soak bench a11y assets songs package clean fuzz flakes

deps:
	@scripts/install-deps

build: deps
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

# Plays KOV's Song from the project's songs/ folder, served on a free loopback port.
run: build
	scripts/run-with-songs $(BIN)

test: build
	ctest --preset $(PRESET) -j2

# The whole test suite under the address, undefined-behaviour and leak sanitizers.
asan:
	$(MAKE) test PRESET=asan

# The chosen tests N times each, beside a busy loop on every core with LOAD=1,
# and each test's failures out of N: make flakes TESTS=smoke_ N=20 LOAD=1.
TESTS ?= smoke_
N ?= 20
LOAD ?= 0
flakes: build
	scripts/flakes $(PRESET) '$(TESTS)' $(N) $(LOAD)

# Random play against the models of the rules, fresh seeds for as long as asked:
# make soak SEEDS=1000 SECONDS=600 (per game, the three games side by side).
SEEDS ?= 100000
SECONDS ?= 300
soak: build
	scripts/soak build/$(PRESET) $(SEEDS) $(SECONDS)

# The fuzz targets of tests/fuzz against libFuzzer, built with clang and its
# address and undefined-behaviour sanitizers (build/fuzz), side by side for
# FUZZ_SECONDS each: make fuzz FUZZ_SECONDS=3600 (see the README).
FUZZ_SECONDS ?= 600
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzz_httpanswer fuzz_midicheck fuzz_songpath fuzz_songcost
	scripts/fuzz build/fuzz $(FUZZ_SECONDS)

# The performance bench, not a test: the game against a bare Qt window under Xvfb
# (RUNS=5 IDLE=30 by default; figures in the README).
bench: build
	tools/bench/bench.sh build/$(PRESET)

# A hand, a two-player hand and a spin played with the keyboard under the Orca
# screen reader, checking what Orca says (about five minutes; not part of test).
a11y: build
	scripts/orca-play $(BIN)

# Redraws the pictures under assets/ from the generator in tools/.
assets: build
	build/$(PRESET)/tools/genassets/genassets assets

# Rewrites KOV's Song under songs/ from its generator in tools/gensong.
songs: deps
	python3 tools/gensong/gensong.py songs/dadeded/song1.mid

# A Debian package of the game, build/$(PRESET)/kovs21_<version>_<arch>.deb.
package: build
	cmake --build --preset $(PRESET) --target package

clean:
	rm -rf build
