#pragma once
// The window's view state and its rules, free of widgets: the sidebar entry, the table's selection,
// the search text and the sort order; the rows they give; what the content and detail columns show.
// Lives as long as the window, on the main thread; a change of language keeps all of it.
#include <QObject>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "state/Sidebar.h"
#include "state/Store.h"

namespace sorvana::ui {

class WindowState : public QObject {
    Q_OBJECT
public:
    explicit WindowState(Store& store, QObject* parent = nullptr);

    Store& store() const { return store_; }

    const std::optional<SidebarItem>& entry() const { return entry_; }
    SidebarItem entryOrAll() const { return entry_.value_or(SidebarItem::all()); }
    const std::set<std::string>& selection() const { return selection_; }
    const std::string& search() const { return search_; }
    const SortOrder& sortOrder() const { return sortOrder_; }

    // A different entry empties the selection; the marks stay.
    void setEntry(std::optional<SidebarItem> entry);
    void setSelection(std::set<std::string> ids);
    void setSearch(std::string text);
    void setSortOrder(SortOrder order);

    // The positions in store().products() of the table's rows, in their order.
    const std::vector<std::size_t>& rows() const;
    // The selected products in the Store's order, also those the search or the entry hides.
    std::vector<PluginProduct> selectedProducts() const;

    enum class Content { leftovers, missingPlugins, scanning, table };
    Content content() const;
    bool showsUnlockBanner() const;

    // Shows the file selected in the file manager; the window hands in how.
    void reveal(const std::string& path) const {
        if (reveal_) reveal_(path);
    }
    void setReveal(std::function<void(const std::string&)> reveal) { reveal_ = std::move(reveal); }

signals:
    void entryChanged();
    void selectionChanged();
    void searchChanged();
    void sortOrderChanged();
    // The rows may differ: after any of the above but the selection, and after a new inventory.
    void rowsChanged();

private:
    void invalidateRows();

    Store& store_;
    std::optional<SidebarItem> entry_ = SidebarItem::all();
    std::set<std::string> selection_;
    std::string search_;
    SortOrder sortOrder_ = defaultSortOrder();
    mutable std::optional<std::vector<std::size_t>> rows_;
    std::function<void(const std::string&)> reveal_;
};

}  // namespace sorvana::ui
