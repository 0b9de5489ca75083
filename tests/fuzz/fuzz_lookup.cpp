// Loads arbitrary bytes as a dictionary pair and looks keys up in private memory, on
// disk and with the index in memory but the body on disk. Beyond the sanitizers'
// checks, all three must give the same answers, and so must the memory pair once its
// key filter is built. Damaged pairs are loaded anyway (accept_damaged_dict), so that
// the walks of every format meet the damage instead of the integrity check refusing
// it; corpus/fuzz_lookup holds clean and damaged pairs of each format as seeds.
//
// Input: 2 bytes index length (LE), 1 byte key length, the key, the index, the body.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "lexicon/dict_slot.h"

namespace {

// tmpfs when there is one: the pair is rewritten for every input.
std::string tempPath(const char* what) {
  const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  return std::string(dir) + "/pramek_fuzz_lookup_" + std::to_string(::getpid()) + "_" + what;
}

bool writeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

struct Loaded {
  pramek::DictSlot slot;
  pramek::FileHandle index, body;
  Loaded(const std::string& idx, const std::string& dic, uint32_t indexBudget, uint32_t bodyBudget)
      : index(idx), body(dic) {
    uint32_t used = 0;
    std::string errors;
    // No regions left behind by a fuzzing run; damage accepted so the walk meets it.
    pramek::DictLoading how;
    how.shared = false;
    how.acceptDamaged = true;
    pramek::loadIndex(slot, idx, indexBudget, used, errors, how);
    pramek::loadDic(slot, dic, bodyBudget, used, errors, how);
  }
};

// Everything observable about the pair for these keys, as one string.
std::string observe(Loaded& p, const std::vector<std::string>& keys) {
  std::string out;
  for (const std::string& key : keys) {
    std::string value;
    int32_t offset = -1;
    const bool found = pramek::lookup(p.slot, p.index.get(), p.body.get(), key, value);
    const bool located = pramek::findRecord(p.slot, p.index.get(), p.body.get(), key, offset);
    std::string_view view;
    std::string scratch;
    const bool viewed = pramek::lookupView(p.slot, p.index.get(), p.body.get(), key, view, scratch);
    if (viewed != found || (found && view != value) || (found && !located)) __builtin_trap();
    out += std::to_string(found) + std::to_string(located) + ":" + std::to_string(located ? offset : -1) +
           ":" + value + "|";
    std::u16string wide(key.size() / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(static_cast<uint8_t>(key[2 * i]) | static_cast<uint8_t>(key[2 * i + 1]) << 8);
    }
    std::u16string wideValue;
    out += std::to_string(pramek::lookupWide(p.slot, p.index.get(), p.body.get(), wide, wideValue));
    out += std::to_string(wideValue.size()) + "|";
  }
  return out;
}

}  // namespace

namespace {

const std::string& indexPath() {
  static const std::string path = tempPath("p.idx");
  return path;
}

const std::string& bodyPath() {
  static const std::string path = tempPath("p.dic");
  return path;
}

void removeTemporaries() {
  std::remove(indexPath().c_str());
  std::remove(bodyPath().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static std::FILE* quiet = std::fopen("/dev/null", "w");
  if (quiet != nullptr) pramek::setDictMessageStream(quiet);
  indexPath();
  bodyPath();
  std::atexit(removeTemporaries);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  size_t indexLength = data[0] | data[1] << 8;
  const size_t keyLength = std::min<size_t>(data[2], size - 3);
  const std::string key(reinterpret_cast<const char*>(data + 3), keyLength);
  const uint8_t* rest = data + 3 + keyLength;
  const size_t restSize = size - 3 - keyLength;
  indexLength = std::min(indexLength, restSize);
  const std::string& idx = indexPath();
  const std::string& dic = bodyPath();
  if (!writeFile(idx, rest, indexLength) || !writeFile(dic, rest + indexLength, restSize - indexLength)) return 0;

  Loaded memory(idx, dic, UINT32_MAX, UINT32_MAX);
  Loaded disk(idx, dic, 0, 0);
  Loaded mixed(idx, dic, UINT32_MAX, 0);

  // The fuzzed key, the empty key, and the key of every record reached by walking the
  // body from its start.
  std::vector<std::string> keys = {key, ""};
  int32_t at = 0;
  std::string walk;
  for (int step = 0; step < 32; ++step) {
    std::string recordKey, recordValue;
    const int n = pramek::readRecord(memory.slot, nullptr, at, &recordKey, &recordValue);
    std::string diskKey, diskValue;
    if (pramek::readRecord(disk.slot, disk.body.get(), at, &diskKey, &diskValue) != n ||
        diskKey != recordKey || diskValue != recordValue) {
      __builtin_trap();
    }
    if (n <= 0) break;
    keys.push_back(recordKey);
    at += n;
  }
  const std::string a = observe(memory, keys);
  if (a != observe(disk, keys) || a != observe(mixed, keys)) __builtin_trap();
  pramek::buildKeyFilter(memory.slot);
  pramek::buildKeyFilter(mixed.slot);
  if (observe(memory, keys) != a || observe(mixed, keys) != a) __builtin_trap();
  return 0;
}
