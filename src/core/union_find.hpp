#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <vector>

namespace meme {

// Classes of the numbers 0 to n - 1, joined two at a time; each class is named by its smallest
// member.
class union_find {
public:
  explicit union_find(std::size_t n) : m_parent(n) {
    std::iota(m_parent.begin(), m_parent.end(), std::size_t{0});
  }
  std::size_t find(std::size_t i) {
    while (m_parent[i] != i)
      i = m_parent[i] = m_parent[m_parent[i]];
    return i;
  }
  void unite(std::size_t a, std::size_t b) {
    a = find(a), b = find(b);
    if (a != b)
      m_parent[std::max(a, b)] = std::min(a, b);
  }

private:
  std::vector<std::size_t> m_parent;
};

} // namespace meme
