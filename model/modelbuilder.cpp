/*
 * Allocates the parts of a model for both readers and returns references or pointers for them to
 * fill. SetFilterCount must come before AddFilter, and SetStateVariables before Discretisation.
 * Rows without columns are counted before each matrix is made, so a refusal comes before its
 * memory is taken.
 */
#include "model/modelbuilder.hpp"

#include <memory>
#include <string>
#include <utility>

#include "platform/cp1252.hpp"
#include "platform/errors.hpp"

namespace borx {

DeformerRow& ModelBuilder::AddSeries(std::string name, int steps, int samples) {
  // Sized for all series on the first call: growing it series by series could move rows that
  // workers are still filling.
  if (m_.Deformers.Length() < m_.SeriesCount) m_.Deformers.SetLength(m_.SeriesCount);
  const int i = m_.SeriesNames.Length();
  DeformerRow& row = m_.Deformers[i];
  row = DeformerRow(steps, samples);
  m_.SeriesNames.Append(std::move(name));
  return row;
}

void ModelBuilder::SetFilterCount(int count) {
  // For one filter the arrays stay empty, which is how AddFilter knows to use MatrixA and MatrixB.
  if (count == 1) return;
  m_.MatricesA.SetLength(count);
  m_.MatricesB.SetLength(count);
}

void ModelBuilder::CountEmptyRows(long long rows, int cols) {
  if (cols != 0 || rows <= 0) return;
  emptyRows_ += rows;
  if (emptyRows_ <= kMaxEmptyMatrixRows) return;
  // Should the callback return, the error below still stops the build.
  if (refuse_) refuse_(emptyRows_);
  throw Error(N_("The model has %1$s matrix rows without columns (the limit is %2$s)"),
              {std::to_string(emptyRows_), std::to_string(kMaxEmptyMatrixRows)});
}

ModelBuilder::FilterPair ModelBuilder::AddFilter(int k, int ncolsA, int ncolsB) {
  const int rows = m_.SeriesCount;
  CountEmptyRows(rows, ncolsA);
  CountEmptyRows(rows, ncolsB);
  const bool one = m_.MatricesA.Empty();
  std::unique_ptr<TMatR>& a = one ? m_.MatrixA : m_.MatricesA[k];
  std::unique_ptr<TMatR>& b = one ? m_.MatrixB : m_.MatricesB[k];
  a = std::make_unique<TMatR>(rows, ncolsA);
  b = std::make_unique<TMatR>(rows, ncolsB);
  // Integer division, with rows at least 1 as both readers require: 3 series and 12 columns give
  // 4.
  m_.FilterOrder = ncolsA / rows;
  return {*a, *b};
}

void ModelBuilder::SetStateVariables(int count, int ncols) {
  CountEmptyRows(count, ncols);
  CountEmptyRows(ncols, count);  // the inverse
  m_.StateVarCount = count;
  m_.DiscretisationCounts.SetLength(count);
  m_.StateVarNames.SetLength(count);
  m_.DiscretisationValues.SetLength(count);
  m_.StateReducer = std::make_unique<TMatR>(count, ncols);
}

double* ModelBuilder::Discretisation(int k, int c) {
  TDAofNReal& points = m_.DiscretisationValues[k];
  points.SetLength(c);
  return points.Data();
}

TMatR& ModelBuilder::SetAuxiliaryReducer(int rows, int ncols) {
  CountEmptyRows(rows, ncols);
  m_.Raux = std::make_unique<TMatR>(rows, ncols);
  m_.RauxRowCount = rows;
  return *m_.Raux;
}

}  // namespace borx
