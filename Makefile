# The two commands of the README: `make run` and `make test`. Both install what is missing first.
PRESET ?= dev
BIN = build/$(PRESET)/src/app/kovs21

.PHONY: deps build run test asan assets songs package clean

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

# The whole test suite under the address and undefined-behaviour sanitizers.
asan:
	$(MAKE) test PRESET=asan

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
