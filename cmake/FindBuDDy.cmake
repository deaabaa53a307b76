# Finds BuDDy (Debian's libbdd-dev): the imported target BuDDy::BuDDy. The shared library is
# preferred, as the Python module (a shared object) can only take a position-independent one.
include(${CMAKE_CURRENT_LIST_DIR}/ImportedLibrary.cmake)
vorbix_imported_library(BuDDy BuDDy::BuDDy BUDDY bdd.h libbdd.so bdd)
