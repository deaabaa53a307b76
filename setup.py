"""The package vorbix: its Python files, type stub and py.typed from python/vorbix/, and the
extension module vorbix._vorbix built with the project's CMake build for the interpreter that
runs pip; pyproject.toml holds the rest of the package's description."""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

TOP = os.path.dirname(os.path.abspath(__file__))


class CMakeBuild(build_ext):
    """Configures a build without the tests and builds the module alone (with the libraries of
    the tools it uses, not the tools), then copies it to where the wheel takes it from."""

    def build_extension(self, ext):
        # VORBIX_CMAKE_BUILD names a build of this tree, configured for this interpreter, whose
        # module is brought up to date instead of building it afresh (the test suite's pip test).
        build = os.environ.get("VORBIX_CMAKE_BUILD")
        if not build:
            build = os.path.abspath(self.build_temp)
            configure = ["cmake", "-S", TOP, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVORBIX_BUILD_TESTS=OFF",
                         "-DVORBIX_PYTHON=ON", "-DPython_EXECUTABLE=" + sys.executable]
            subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", build, "--target", "vorbix_python", "-j", str(os.cpu_count() or 1)],
                       check=True)
        built = glob.glob(os.path.join(build, "python", "vorbix", "_vorbix*.so"))
        if len(built) != 1:
            sys.exit("the build made no Python module (is pybind11-dev installed? see scripts/install-packages)")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)


# Everything the build writes goes under build/pip, next to the CMake build of scripts/build.
BUILD_BASE = os.path.join("build", "pip")
os.makedirs(BUILD_BASE, exist_ok=True)
setup(packages=["vorbix"], package_dir={"": "python"}, package_data={"vorbix": ["__init__.pyi", "py.typed"]},
      ext_modules=[Extension("vorbix._vorbix", sources=[])], cmdclass={"build_ext": CMakeBuild},
      options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}})
