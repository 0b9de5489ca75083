"""Builds the extension module with the project's CMake and puts the default dictionary
inside the package, so that an installed `pramek` needs nothing else.

PRAMEK_BUILD_DIR names an existing CMake build of this source tree to take the module
and dictionary from (it is brought up to date first); without it a private build is
configured under the build folder setuptools uses. PRAMEK_DICT=none leaves the dictionary
out (the package then needs a config= or dict_dir=, or PRAMEK_CONFIG).
"""

import glob
import os
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        if not os.path.isfile(os.path.join(ROOT, "CMakeLists.txt")):
            sys.exit("pramek: build from the source tree (pip install ./bindings/python); "
                     f"no CMakeLists.txt in {ROOT}")
        build = os.environ.get("PRAMEK_BUILD_DIR") or os.path.join(os.path.abspath(self.build_temp), "cmake")
        if not os.path.isfile(os.path.join(build, "CMakeCache.txt")):
            subprocess.check_call(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja",
                                   "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DPRAMEK_TESTS=OFF",
                                   "-DPRAMEK_BENCH=OFF", f"-DPython3_EXECUTABLE={sys.executable}"])
        targets = ["_pramek"]
        with_dict = os.environ.get("PRAMEK_DICT") != "none"
        if with_dict:
            targets.append("default_dict")
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(min(8, os.cpu_count() or 1))
        subprocess.check_call(["cmake", "--build", build, "-j", jobs, "--target", *targets])

        built = glob.glob(os.path.join(build, "bindings", "python", "pramek", "_pramek*.so"))
        if not built:
            sys.exit(f"pramek: the build in {build} made no extension module (is pybind11-dev installed?)")
        target = self.get_ext_fullpath(ext.name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(built[0], target)
        if with_dict:
            data = os.path.join(os.path.dirname(target), "data")
            shutil.rmtree(data, ignore_errors=True)
            shutil.copytree(os.path.join(build, "dict", "data"), os.path.join(data, "data"))
            shutil.copyfile(os.path.join(build, "dict", "vekcfg.txt"), os.path.join(data, "vekcfg.txt"))


setup(ext_modules=[Extension("pramek._pramek", sources=[])], cmdclass={"build_ext": CMakeBuild})
