// The model text reader: header, series blocks with their deformer lines,
// filter blocks, state reducer and auxiliary reducer, read top to bottom in
// one pass under the data-file number format.
#include <algorithm>
#include <string_view>
#include <vector>

#include "model/uauxiliares.hpp"
#include "model/umodelosintborx.hpp"
#include "platform/cp1252.hpp"
#include "platform/errors.hpp"
#include "platform/textfile.hpp"

namespace borx {

namespace {

constexpr std::string_view kVersionKeyword = "VERSION_FORMATO_BORX";

std::string Num(long long v) { return std::to_string(v); }

}  // namespace

// Reads one model text file into a model whose fields are all empty.
class TextModelReader {
 public:
  TextModelReader(TModeloSintetizadorBORX& model, const std::string& fileName)
      : m_(model), fileName_(fileName), file_(fileName) {}

  void Read();
  int LineNumber() const noexcept { return file_.LineNumber(); }

 private:
  std::string_view Physical() {
    std::string_view line;
    file_.ReadLine(line);
    return line;
  }
  std::string_view NonEmpty() { return ReadNonEmptyLineView(file_); }
  // A line "label value": the label is skipped, the value read as an integer.
  int LabelledCount(std::string_view line) {
    NextParam(line);
    return NextInt(line);
  }
  std::size_t RemainingBytes() const noexcept {
    return file_.FileSize() > file_.BytesRead() ? file_.FileSize() - file_.BytesRead() : 0;
  }
  // A lying count must not make the reader loop or allocate without bound:
  // the lines still to read (each at least its line end) must fit the rest
  // of the file.
  void RequireLines(long long lines, const char* what) const {
    if (lines > static_cast<long long>(RemainingBytes()) + 1)
      throw Error(W("El archivo termina antes de lo que anuncia ") + W(what) + " (" + Num(lines) +
                  W(" líneas más)"));
  }
  // Values of a matrix about to be created: each needs at least a digit and
  // a separator in the rest of the file.
  void RequireValues(long long values, const char* what) const {
    if (values > static_cast<long long>(RemainingBytes() / 2) + 1)
      throw Error(W("El archivo no puede contener los ") + Num(values) + " valores de " + W(what));
  }
  static void RequireAtLeast(int value, int minimum, const char* what) {
    if (value < minimum)
      throw Error(std::string(what) + W(" debe ser al menos ") + Num(minimum) + W(" y es ") +
                  Num(value));
  }
  void ReadReals(std::string_view& line, double* out, int count) {
    for (int k = 0; k < count; ++k) out[k] = NextReal(line);
  }

  void ReadHeader();
  void ReadSeries(int i);
  void ReadFilterSection();
  void ReadFilterBlock(std::unique_ptr<TMatR>& a, std::unique_ptr<TMatR>& b);
  void ReadStateReducer();
  void ReadAuxiliaryReducer();

  TModeloSintetizadorBORX& m_;
  const std::string& fileName_;
  TextFile file_;
  int sampleCount_ = 0;
  int ncolsA_ = 0;  // of the last filter block read
  std::vector<double> scratch_;
};

void TextModelReader::Read() {
  ReadHeader();
  m_.Deformers.SetLength(m_.SeriesCount);
  for (int i = 0; i < m_.SeriesCount; ++i) ReadSeries(i);
  Physical();  // the line after the last series block is ignored
  ReadFilterSection();
  ReadStateReducer();
}

void TextModelReader::ReadHeader() {
  std::string_view first = Physical();
  if (first.find(kVersionKeyword) != std::string_view::npos) {
    m_.FormatVersion = LabelledCount(first);
    Physical();  // free line
  }
  m_.SeriesCount = LabelledCount(Physical());
  RequireAtLeast(m_.SeriesCount, 1, W("El número de series").c_str());
  m_.StepCount = LabelledCount(Physical());
  RequireAtLeast(m_.StepCount, 1, W("El número de pasos").c_str());
  // Every series takes a name line, an ignored line and its deformer lines.
  RequireLines(static_cast<long long>(m_.SeriesCount) * (m_.StepCount + 2LL), "el encabezado");
  sampleCount_ = LabelledCount(Physical());
  RequireAtLeast(sampleCount_, 1, W("El número de muestras").c_str());
  // A deformer line holds two leading tokens and the samples.
  RequireValues(sampleCount_ + 2LL, "una línea de deformador");
  scratch_.resize(static_cast<std::size_t>(sampleCount_));
  m_.FourthCount = LabelledCount(Physical());
}

void TextModelReader::ReadSeries(int i) {
  std::string_view nameLine = NonEmpty();
  if (nameLine.empty())
    throw Error(W("El archivo termina donde se esperaba el nombre de la serie ") + Num(i + 1));
  NextParam(nameLine);
  m_.SeriesNames.Append(std::string(NextParam(nameLine)));
  Physical();  // ignored

  const int steps = m_.StepCount;
  const int s = sampleCount_;
  TDAOf_ddp_VectDeMuestras& row = m_.Deformers[i];
  row.SetLength(steps);
  auto* deformers = row.Data();
  double* values = scratch_.data();
  for (int j = 0; j < steps; ++j) {
    std::string_view line = Physical();
    NextParam(line);
    NextParam(line);
    ReadReals(line, values, s);
    auto samples = std::make_unique<TVectR>(s);
    double* dst = samples->Data();
    for (int k = 0; k < s; ++k) dst[k + 1] = values[k];
    deformers[j] = std::make_unique<Tf_ddp_VectDeMuestras>(std::move(samples), nullptr, 0);
  }
}

void TextModelReader::ReadFilterSection() {
  int filters = 1;
  if (m_.FormatVersion >= 1) {
    filters = LabelledCount(Physical());
    RequireAtLeast(filters, 1, W("El número de filtros").c_str());
    RequireLines(static_cast<long long>(filters) * (m_.SeriesCount + 6LL), "el número de filtros");
  }
  if (filters == 1) {
    ReadFilterBlock(m_.MatrixA, m_.MatrixB);
    return;
  }
  m_.MatricesA.SetLength(filters);
  m_.MatricesB.SetLength(filters);
  for (int k = 0; k < filters; ++k) ReadFilterBlock(m_.MatricesA[k], m_.MatricesB[k]);
}

void TextModelReader::ReadFilterBlock(std::unique_ptr<TMatR>& a, std::unique_ptr<TMatR>& b) {
  Physical();
  const int ncolsB = LabelledCount(Physical());
  RequireAtLeast(ncolsB, 0, "NCOLSB");
  Physical();
  std::string_view line = NonEmpty();
  int ncolsA = m_.SeriesCount;
  if (line.find("NCOLSA") != std::string_view::npos) {
    ncolsA = LabelledCount(line);
    RequireAtLeast(ncolsA, 0, "NCOLSA");
    NonEmpty();
  }
  Physical();
  const int rows = m_.SeriesCount;
  RequireValues(static_cast<long long>(rows) * (ncolsA + ncolsB + 4LL), "las matrices del filtro");
  a = std::make_unique<TMatR>(rows, ncolsA);
  b = std::make_unique<TMatR>(rows, ncolsB);
  ncolsA_ = ncolsA;
  m_.FilterOrder = ncolsA / rows;
  for (int i = 1; i <= rows; ++i) {
    line = Physical();
    for (int t = 0; t < 3; ++t) NextParam(line);
    ReadReals(line, a->Row(i)->Data() + 1, ncolsA);
    NextParam(line);
    ReadReals(line, b->Row(i)->Data() + 1, ncolsB);
  }
  Physical();
}

void TextModelReader::ReadStateReducer() {
  std::string_view line = NonEmpty();
  if (file_.Eof()) return;  // no reducer section, and no auxiliary one
  const int count = LabelledCount(line);
  RequireAtLeast(count, 0, W("El número de variables de estado").c_str());
  RequireLines(2LL * count, "el reductor de estado");
  RequireValues(static_cast<long long>(count) * (ncolsA_ + 3LL), "el reductor de estado");
  m_.StateVarCount = count;
  m_.DiscretisationCounts.SetLength(count);
  m_.StateVarNames.SetLength(count);
  m_.DiscretisationValues.SetLength(count);
  m_.StateReducer = std::make_unique<TMatR>(count, ncolsA_);
  for (int k = 1; k <= count; ++k) {
    line = Physical();
    NextParam(line);
    const int c = NextInt(line);
    const std::string name(NextParam(line));
    if (c < 2)
      throw Error(W("Error!. El mínimo valor para una discretización de una variable de estado es "
                    "2") +
                  " BORX: " + Utf8ToCp1252(fileName_) + ", variable: " + name);
    m_.DiscretisationCounts[k - 1] = c;
    m_.StateVarNames[k - 1] = name;
    ReadReals(line, m_.StateReducer->Row(k)->Data() + 1, ncolsA_);

    // The points are on this line: a lying count reads past its tokens and
    // fails before it could allocate more than the line holds.
    line = Physical();
    NextParam(line);
    std::vector<double> values;
    for (int v = 0; v < c; ++v) values.push_back(NextReal(line));
    TDAofNReal& points = m_.DiscretisationValues[k - 1];
    points.SetLength(c);
    std::copy(values.begin(), values.end(), points.begin());
  }
  m_.BuildReducerInverse();
  ReadAuxiliaryReducer();
}

void TextModelReader::ReadAuxiliaryReducer() {
  if (file_.Eof()) return;
  if (NonEmpty() != "<+Raux>") return;
  std::string_view line = NonEmpty();
  const int rows = NextLabelledInt(line, "nVE");
  RequireAtLeast(rows, 0, W("El número de filas de Raux").c_str());
  RequireValues(static_cast<long long>(rows) * (ncolsA_ + 1LL), "Raux");
  m_.Raux = std::make_unique<TMatR>(rows, ncolsA_);
  m_.RauxRowCount = rows;
  for (int k = 1; k <= rows; ++k) {
    line = NonEmpty();
    ReadReals(line, m_.Raux->Row(k)->Data() + 1, ncolsA_);
  }
}

void TModeloSintetizadorBORX::ReadText(const std::string& fileName, const std::string& cacheName) {
  if (!FileExists(fileName)) throw Error(MissingFileMessage(fileName));
  try {
    TextModelReader reader(*this, fileName);
    FileFormatScope fileFormat;
    try {
      reader.Read();
    } catch (Error& e) {
      e.SetLocation(fileName, reader.LineNumber());
      throw;
    }
    // The cache write ends the text read, still under the file format and
    // with the text file open; its errors name the cache file.
    WriteBinaryCache(cacheName);
  } catch (Error& e) {
    e.SetLocation(fileName, 0);
    throw;
  }
}

}  // namespace borx
