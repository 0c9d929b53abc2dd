// What the text reader and the cache reader build a model with: the blocks
// of samples of its series, its filters however many, its state variables
// and its auxiliary reducer, allocated one way for both. The readers check
// every count against what their input can hold before they call here.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "model/umodelosintborx.hpp"

namespace borx {

// Matrix rows without columns take no bytes of a model's input but memory
// each: the builder counts those of every matrix it makes (the reducer's
// inverse included) and refuses, before allocating, the one that takes the
// model past kMaxEmptyMatrixRows.
class ModelBuilder {
 public:
  // How a reader says that refusal in its own words (the total so far); it
  // throws. Without it the builder's own error says it.
  using EmptyRowsRefusal = std::function<void(long long total)>;

  // Builds into model, whose fields are all empty; SeriesCount is set.
  explicit ModelBuilder(TModeloSintetizadorBORX& model, EmptyRowsRefusal refuse = nullptr)
      : m_(model), refuse_(std::move(refuse)) {}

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

  // count state variables over a reducer of count x ncols (and its inverse
  // of ncols x count, built by Finish); their names, discretisation counts
  // and points are filled by the reader.
  void SetStateVariables(int count, int ncols);
  // The points of state variable k (0-based): c of them.
  double* Discretisation(int k, int c);

  TMatR& SetAuxiliaryReducer(int rows, int ncols);

  // The last step: the reducer's inverse, from the reducer read.
  void Finish() { m_.BuildReducerInverse(); }

 private:
  void CountEmptyRows(long long rows, int cols);

  TModeloSintetizadorBORX& m_;
  EmptyRowsRefusal refuse_;
  long long emptyRows_ = 0;
};

}  // namespace borx
