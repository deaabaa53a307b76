# Finds the MiniSat library (Debian's minisat package) and defines the imported target
# MiniSat::MiniSat. The static library is preferred, as it has always been linked.
# Cache variables: MINISAT_INCLUDE_DIR, MINISAT_LIBRARY.
find_path(MINISAT_INCLUDE_DIR minisat/core/Solver.h)
find_library(MINISAT_LIBRARY NAMES libminisat.a minisat)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MiniSat REQUIRED_VARS MINISAT_LIBRARY MINISAT_INCLUDE_DIR)

if(MiniSat_FOUND AND NOT TARGET MiniSat::MiniSat)
  add_library(MiniSat::MiniSat UNKNOWN IMPORTED)
  set_target_properties(MiniSat::MiniSat PROPERTIES
    IMPORTED_LOCATION "${MINISAT_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MINISAT_INCLUDE_DIR}")
endif()
mark_as_advanced(MINISAT_INCLUDE_DIR MINISAT_LIBRARY)
