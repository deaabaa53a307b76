# Finds MiniSat (Debian's minisat package): the imported target MiniSat::MiniSat. The static
# library is preferred, as it has always been linked.
include(${CMAKE_CURRENT_LIST_DIR}/ImportedLibrary.cmake)
vorbix_imported_library(MiniSat MiniSat::MiniSat MINISAT minisat/core/Solver.h libminisat.a minisat)
