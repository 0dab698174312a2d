/*
 * Each setter stores a changed value, signals it and, where the rows depend on it, drops the
 * cached row list; rows() builds the list again from the Store when next asked. A change of
 * products or language in the Store drops it too. Setting an equal value does nothing and signals
 * nothing.
 */
#include "ui/common/WindowState.h"

#include <algorithm>

namespace sorvana::ui {

WindowState::WindowState(Store& store, QObject* parent) : QObject(parent), store_(store) {
    connect(&store_, &Store::productsChanged, this, &WindowState::invalidateRows);
    // The text order is the language's.
    connect(&store_, &Store::languageChanged, this, &WindowState::invalidateRows);
}

void WindowState::setEntry(std::optional<SidebarItem> entry) {
    if (entry == entry_) return;
    entry_ = std::move(entry);
    emit entryChanged();
    setSelection({});
    invalidateRows();
}

void WindowState::setSelection(std::set<std::string> ids) {
    if (ids == selection_) return;
    selection_ = std::move(ids);
    emit selectionChanged();
}

void WindowState::setSearch(std::string text) {
    if (text == search_) return;
    search_ = std::move(text);
    emit searchChanged();
    invalidateRows();
}

void WindowState::setSortOrder(SortOrder order) {
    if (order == sortOrder_) return;
    sortOrder_ = std::move(order);
    emit sortOrderChanged();
    invalidateRows();
}

void WindowState::invalidateRows() {
    rows_.reset();
    emit rowsChanged();
}

const std::vector<std::size_t>& WindowState::rows() const {
    // The reference leads into the cache, so it holds only until the next invalidation; callers
    // fetch it again after rowsChanged.
    if (!rows_) rows_ = store_.rowIndices(entry_, search_, sortOrder_);
    return *rows_;
}

std::vector<PluginProduct> WindowState::selectedProducts() const {
    std::vector<PluginProduct> out;
    for (const PluginProduct& p : store_.products())
        if (selection_.count(p.id)) out.push_back(p);
    return out;
}

WindowState::Content WindowState::content() const {
    if (entryOrAll().which() == SidebarItem::Case::leftovers) return Content::leftovers;
    if (entryOrAll().which() == SidebarItem::Case::missingPlugins) return Content::missingPlugins;
    // Only a scan that has no products yet shows the scanning view; a rescan over existing
    // products keeps the table.
    if (store_.products().empty() && store_.isScanning()) return Content::scanning;
    return Content::table;
}

bool WindowState::showsUnlockBanner() const {
    return store_.hasSystemPlugins() && !store_.systemUnlocked();
}

}  // namespace sorvana::ui
