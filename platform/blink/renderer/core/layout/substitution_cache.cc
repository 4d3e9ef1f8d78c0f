#include "blink/renderer/core/layout/substitution_cache.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace blink {

namespace {

// Past this many results the cache starts again: pages whose values
// differ per element (a custom property set in each style attribute)
// must not make it grow without end.
constexpr size_t kMaxResults = 4096;

struct Query {
  bool cascaded;
  std::string name;
  bool operator==(const Query& other) const {
    return cascaded == other.cascaded && name == other.name;
  }
};

// Answers are kept as one string: each as a flag and its text.
void AppendAnswer(std::string* key, const char* value) {
  if (!value) {
    key->push_back('0');
    return;
  }
  key->push_back('1');
  key->append(value);
  key->push_back('\0');
}

struct Variant {
  // Empty when the substitution asked the block's usual queries (the
  // variant's key holds their answers); else what it asked, and the
  // answers as a key of the same form.
  std::vector<Query> queries;
  std::string answers;
  std::string text;
  std::unique_ptr<litehtml::style> parsed;
};

struct Block {
  VarDependencies dependencies;
  // What the block's first substitution asked, in order, each once.
  std::vector<Query> usual;
  std::unordered_map<std::string, Variant> variants;
};

struct Cache {
  std::unordered_map<std::string, Block> blocks;
  size_t results = 0;
};

Cache& TheCache() {
  thread_local Cache cache;
  return cache;
}

const char* Ask(const Query& query, const CustomPropertyLookup& lookup,
                const CustomPropertyLookup& cascaded) {
  return query.cascaded ? cascaded(query.name) : lookup(query.name);
}

}  // namespace

SubstitutionCache::Result SubstitutionCache::Substitute(
    std::string_view declarations, const std::string& base_url,
    const CustomPropertyLookup& lookup, const CustomPropertyLookup& cascaded) {
  Cache& cache = TheCache();
  std::string block_key;
  block_key.reserve(base_url.size() + declarations.size() + 2);
  block_key.push_back(cascaded ? 'c' : 'l');
  block_key.append(base_url);
  block_key.push_back('\0');
  block_key.append(declarations);
  auto found = cache.blocks.find(block_key);
  std::string answers;
  if (found != cache.blocks.end()) {
    Block& block = found->second;
    for (const Query& query : block.usual)
      AppendAnswer(&answers, Ask(query, lookup, cascaded));
    auto variant = block.variants.find(answers);
    if (variant != block.variants.end()) {
      Variant& v = variant->second;
      bool same = true;
      if (!v.queries.empty()) {
        std::string replay;
        for (const Query& query : v.queries)
          AppendAnswer(&replay, Ask(query, lookup, cascaded));
        same = replay == v.answers;
      }
      if (same) return {&v.text, v.parsed.get(), &block.dependencies};
    }
  }
  if (cache.results >= kMaxResults) {
    cache.blocks.clear();
    cache.results = 0;
    found = cache.blocks.end();
  }
  // Substitutes afresh, noting what it asks and the answers.
  std::vector<Query> asked;
  std::string asked_answers;
  auto note = [&](bool from_cascade, const std::string& name,
                  const char* value) {
    Query query{from_cascade, name};
    for (const Query& q : asked) {
      if (q == query) return;
    }
    asked.push_back(std::move(query));
    AppendAnswer(&asked_answers, value);
  };
  CustomPropertyLookup noted_lookup = [&](const std::string& name) {
    const char* value = lookup(name);
    note(false, name, value);
    return value;
  };
  CustomPropertyLookup noted_cascaded;
  if (cascaded) {
    noted_cascaded = [&](const std::string& name) {
      const char* value = cascaded(name);
      note(true, name, value);
      return value;
    };
  }
  std::string text =
      SubstituteCustomProperties(declarations, noted_lookup, noted_cascaded);
  if (found == cache.blocks.end()) {
    found = cache.blocks.emplace(std::move(block_key), Block()).first;
    found->second.dependencies.Add(declarations);
    found->second.usual = asked;
    answers = asked_answers;
  }
  Block& block = found->second;
  Variant variant;
  if (asked != block.usual) {
    // Another path through the block's fallbacks: kept under the answers
    // to the usual queries, checked against its own when found.
    variant.queries = std::move(asked);
    variant.answers = std::move(asked_answers);
  }
  variant.text = std::move(text);
  // What is left of a var() there is the engine's to read, for the element.
  if (variant.text.find("var(") == std::string::npos) {
    variant.parsed = std::make_unique<litehtml::style>();
    variant.parsed->add(variant.text.c_str(), base_url.c_str(), nullptr);
  }
  auto [it, inserted] =
      block.variants.insert_or_assign(std::move(answers), std::move(variant));
  if (inserted) ++cache.results;
  Variant& v = it->second;
  return {&v.text, v.parsed.get(), &block.dependencies};
}

}  // namespace blink
