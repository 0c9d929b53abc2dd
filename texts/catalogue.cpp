#include "texts/catalogue.hpp"

#include <cstdint>
#include <cstring>

#include "platform/cp1252.hpp"
#include "platform/filereader.hpp"

namespace borx {

extern const unsigned char kSpanishCatalogue[];
extern const std::size_t kSpanishCatalogue_size;

namespace {

// A compiled GNU catalogue (.mo) in memory: its keys are sorted, so a key is
// found by bisection.
class MoCatalogue {
 public:
  MoCatalogue(const unsigned char* data, std::size_t size) : data_(data), size_(size) {
    if (size_ < 28 || Word(0) != 0x950412de) return;  // little-endian, as msgfmt writes here
    count_ = Word(8);
    keys_ = Word(12);
    texts_ = Word(16);
    if (keys_ + 8ULL * count_ > size_ || texts_ + 8ULL * count_ > size_) count_ = 0;
  }

  std::string_view Find(std::string_view key) const {
    std::uint32_t lo = 0, hi = count_;
    while (lo < hi) {
      const std::uint32_t mid = lo + (hi - lo) / 2;
      const int c = Entry(keys_, mid).compare(key);
      if (c == 0) return Entry(texts_, mid);
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return {};
  }

 private:
  std::uint32_t Word(std::size_t at) const {
    std::uint32_t w;
    std::memcpy(&w, data_ + at, sizeof w);
    return w;
  }
  std::string_view Entry(std::uint32_t table, std::uint32_t i) const {
    const std::uint32_t length = Word(table + 8ULL * i), offset = Word(table + 8ULL * i + 4);
    if (offset + static_cast<std::size_t>(length) > size_) return {};
    return {reinterpret_cast<const char*>(data_ + offset), length};
  }

  const unsigned char* data_;
  std::size_t size_;
  std::uint32_t count_ = 0, keys_ = 0, texts_ = 0;
};

const MoCatalogue& Spanish() {
  static const MoCatalogue catalogue(kSpanishCatalogue, kSpanishCatalogue_size);
  return catalogue;
}

// The C library's Spanish catalogue (GNU libc's), whose keys are the
// English texts of the system's errors as this catalogue's are ours.
constexpr const char* kSystemSpanish = "/usr/share/locale/es/LC_MESSAGES/libc.mo";
constexpr std::size_t kSystemCatalogueMost = std::size_t{16} << 20;

// The bytes of a catalogue file, or none when it cannot be read whole.
std::string CatalogueBytes(const char* path) {
  try {
    FileReader file(path);
    if (!file.IsRegular() || file.Size() > kSystemCatalogueMost) return {};
    std::string bytes;
    char chunk[1 << 16];
    while (const std::size_t n = file.Read(chunk, sizeof chunk)) {
      bytes.append(chunk, n);
      if (bytes.size() > kSystemCatalogueMost) return {};
    }
    return bytes;
  } catch (const Error&) {
    return {};
  }
}

const MoCatalogue& SystemSpanish() {
  static const std::string bytes = CatalogueBytes(kSystemSpanish);
  static const MoCatalogue catalogue = [] {
    const MoCatalogue read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Its texts are put into ours as they stand: UTF-8 only.
    const std::string_view header = read.Find("");
    const bool utf8 = header.find("charset=UTF-8") != std::string_view::npos ||
                      header.find("charset=utf-8") != std::string_view::npos;
    return utf8 ? read : MoCatalogue(nullptr, 0);
  }();
  return catalogue;
}

}  // namespace

std::string_view Translate(std::string_view key, Language language) {
  if (language == Language::English || key.empty()) return key;
  const std::string_view text = Spanish().Find(key);
  return text.empty() ? key : text;
}

std::string Words(std::string_view key, const std::vector<std::string>& values, Language language) {
  return FillMessage(Translate(key, language), values);
}

std::string SystemText(int err, Language language) {
  std::string english = SystemErrorText(err, false);
  if (language == Language::English) return english;
  // The C library's own words, read as UTF-8 whatever the locales of the
  // machine (its Spanish locale, where there is one, takes them from the
  // same catalogue).
  const std::string_view spanish = SystemSpanish().Find(english);
  return spanish.empty() ? SystemErrorText(err, true) : std::string(spanish);
}

std::string ValueText(const MessageValue& value, Language language) {
  switch (value.What) {
    case MessageValue::Kind::Text:
      break;
    case MessageValue::Kind::Words: {
      std::vector<std::string> values;
      for (const std::string& v : value.Values) values.push_back(Cp1252ToUtf8(v));
      return Words(value.Text, values, language);
    }
    case MessageValue::Kind::SystemError:
      return SystemText(value.Errno, language);
  }
  return Cp1252ToUtf8(value.Text);
}

}  // namespace borx
