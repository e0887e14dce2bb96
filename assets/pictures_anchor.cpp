// The pictures live in the resources that CMake attaches to this library.
