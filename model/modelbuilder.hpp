// What the text reader and the cache reader build a model with: the blocks
// of samples of its series, its filters however many, its state variables
// and its auxiliary reducer, allocated one way for both. The readers check
// every count against what their input can hold before they call here.
#pragma once

#include <string>

#include "model/umodelosintborx.hpp"

namespace borx {

class ModelBuilder {
 public:
  // Builds into model, whose fields are all empty; SeriesCount is set.
  explicit ModelBuilder(TModeloSintetizadorBORX& model) : m_(model) {}

  // Appends a series with a block of steps rows of samples samples each;
  // its deformers are made by the reader, row by row (DeformerRow::Make).
  DeformerRow& AddSeries(std::string name, int steps, int samples);

  // The number of filters; then each filter's pair of rows x ncolsA and
  // rows x ncolsB matrices, rows being the series. The last pair sets the
  // filter order.
  void SetFilterCount(int count);
  struct FilterPair {
    TMatR& A;
    TMatR& B;
  };
  FilterPair AddFilter(int k, int ncolsA, int ncolsB);

  // count state variables over a reducer of count x ncols; their names,
  // discretisation counts and points are filled by the reader.
  void SetStateVariables(int count, int ncols);
  // The points of state variable k (0-based): c of them.
  double* Discretisation(int k, int c);

  TMatR& SetAuxiliaryReducer(int rows, int ncols);

  // The last step: the reducer's inverse, from the reducer read.
  void Finish() { m_.BuildReducerInverse(); }

 private:
  TModeloSintetizadorBORX& m_;
};

}  // namespace borx
