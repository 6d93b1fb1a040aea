#pragma once
// One page of a longer result, with the figures to page through it. A passive carrier: changing
// CurrentPage does not change Data.
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace RAZoro::Orbit::Tools::Models {

template <class T>
class PagedList {
public:
    // Every figure 0 and no data (CurrentCount 0).
    PagedList() = default;
    // Data shares `items` (the list itself, not a copy). A page size of 0 or less gives 0 pages.
    PagedList(std::shared_ptr<std::vector<T>> items, int32_t page, int32_t size, int32_t count)
        : data_(std::move(items)),
          currentPage_(page),
          pageSize_(size),
          totalCount_(count),
          totalPages_(size > 0 ? static_cast<int32_t>(std::ceil(static_cast<double>(count) / size)) : 0) {}
    PagedList(std::vector<T> items, int32_t page, int32_t size, int32_t count)
        : PagedList(std::make_shared<std::vector<T>>(std::move(items)), page, size, count) {}

    const std::shared_ptr<std::vector<T>>& Data() const { return data_; }
    int32_t CurrentPage() const { return currentPage_; }
    void SetCurrentPage(int32_t page) { currentPage_ = page; }
    int32_t TotalPages() const { return totalPages_; }
    int32_t PageSize() const { return pageSize_; }
    int32_t TotalCount() const { return totalCount_; }
    int32_t CurrentCount() const { return data_ ? static_cast<int32_t>(data_->size()) : 0; }
    bool HasPrev() const { return currentPage_ > 1; }
    bool HasNext() const { return currentPage_ < totalPages_; }

private:
    std::shared_ptr<std::vector<T>> data_;
    int32_t currentPage_ = 0;
    int32_t pageSize_ = 0;
    int32_t totalCount_ = 0;
    int32_t totalPages_ = 0;
};

}  // namespace RAZoro::Orbit::Tools::Models
