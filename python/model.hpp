// A loaded model as the Python class borx.Model holds it: the model, its
// file name and its series names, and the arrays made of it on first use.
#pragma once

#include <pybind11/pybind11.h>

#include <memory>
#include <string>
#include <vector>

#include "model/umodelosintborx.hpp"

namespace borx::python {

namespace py = pybind11;

class Model {
 public:
  Model(std::string path, std::unique_ptr<const TModeloSintetizadorBORX> model);

  const TModeloSintetizadorBORX& M() const noexcept { return *m_; }
  const std::string& Path() const noexcept { return path_; }
  const std::vector<std::string>& Names() const noexcept { return names_; }

  int SampleCount() const;

  // The series given by index (negative from the end) or by name (the
  // first of that name).
  int SeriesIndex(const py::handle& series) const;

  // New lists each time, of the same read-only arrays: what a caller does
  // to a list changes nothing of the model.
  py::list Filters() const;
  py::list StateVariables() const;

  py::object Matrix(const std::unique_ptr<TMatR>& m, py::object& cache) const;
  py::object StateReducer() const { return Matrix(m_->StateReducer, stateReducer_); }
  py::object ReducerInverse() const { return Matrix(m_->ReducerInverse, reducerInverse_); }
  py::object Raux() const { return Matrix(m_->Raux, raux_); }

  std::string Summary() const;

 private:
  std::string path_;  // as given, in the file system's bytes
  std::unique_ptr<const TModeloSintetizadorBORX> m_;
  std::vector<std::string> names_;  // UTF-8
  // Built on first use; arrays of an unchanging model.
  mutable py::object filters_ = py::none();
  mutable py::object stateVariables_ = py::none();
  mutable py::object stateReducer_, reducerInverse_, raux_;
};

}  // namespace borx::python
