// The tools' faults in the Python package: what the circuit tools, the checker and vorbix-props
// throw (std::runtime_error, OptionError) reaches Python as vorbix::Error with the tool's
// message; vorbix::Error itself and std::bad_alloc (MemoryError) pass as they are.
//
//   return as_vorbix_error([&] { return read_circuit(design, top); });
#pragma once

#include <exception>
#include <new>

#include "vorbix/vorbix.hpp"

template <typename Call>
auto as_vorbix_error(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const vorbix::Error&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw vorbix::Error(1, "", e.what());
  }
}
