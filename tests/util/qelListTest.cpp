/*
 * Pins down ownership, lookup, sorting and duplicate removal for two lists, one of raw pointers
 * that deletes its elements and one that shares them through shared_ptr. Item counts its live
 * instances, and the ListTest fixture sets that count to zero before a test and expects zero after
 * it, so each raw list test also checks that nothing is leaked. The smart list tests use
 * SignedItem, which has no counter, and check sharing through pointers held outside the list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qel/util/qelList.h"
#include "qel/util/qelSmartList.h"

namespace {

// Counts live instances so the tests see which elements were deleted.
struct Item
{
    static int alive;
    unsigned int id;
    std::string label;
    Item(unsigned int i, const std::string& l) : id(i), label(l) { ++alive; }
    ~Item() { --alive; }
    unsigned int getId() const { return id; }
    const std::string& getLabel() const { return label; }
};
int Item::alive = 0;

// Signed ids, as lights have.
struct SignedItem
{
    int id;
    SignedItem(unsigned int i, const std::string&) : id(static_cast<int>(i)) {}
    int getId() const { return id; }
    // The same text for every instance, so any two are duplicates by label whatever their ids.
    const char* getLabel() const { return "same"; }
};

using List = QVD::qelList<Item>;

class ListTest : public ::testing::Test
{
protected:
    void SetUp() override { Item::alive = 0; }
    // Runs after the test body has returned, when its local lists are already destroyed. An
    // element that was left behind or deleted twice shows up here as a count other than zero.
    void TearDown() override { EXPECT_EQ(Item::alive, 0); }

    static std::vector<std::string> labels(const List& l)
    {
        std::vector<std::string> out;
        for (const Item* i : l.getList())
            out.push_back(i->label);
        return out;
    }
};

TEST_F(ListTest, GetOutOfRangeAndNullAddChangeNothing)
{
    List list;
    EXPECT_EQ(list.get(0), nullptr);
    list.add(1, "a");
    EXPECT_EQ(list.get(list.getSize()), nullptr);
    list.add(static_cast<Item*>(nullptr));
    EXPECT_EQ(list.getSize(), 1u);
    // An index equal to the size is one past the end and must leave both the list and the element
    // alone.
    list.removeAndDelete(list.getSize());
    EXPECT_EQ(list.getSize(), 1u);
    EXPECT_EQ(Item::alive, 1);
}

TEST_F(ListTest, LookupByIdAndLabelFindsFirstAndIsCaseSensitive)
{
    List list;
    Item* first = list.add(4, "mesh");
    list.add(4, "other");
    EXPECT_EQ(list.getById(4), first);
    EXPECT_EQ(list.getById(9), nullptr);
    EXPECT_EQ(list.getByLabel("mesh"), first);
    EXPECT_EQ(list.getByLabel("Mesh"), nullptr);
}

TEST_F(ListTest, RemoveDropsWithoutDeletingRemoveAndDeleteDeletes)
{
    List list;
    Item* a = list.add(1, "a");
    list.add(2, "b");
    list.remove(a);
    EXPECT_EQ(Item::alive, 2);
    EXPECT_EQ(list.getById(1), nullptr);
    list.removeAndDelete(a);  // not in the list: deleted all the same
    EXPECT_EQ(Item::alive, 1);
    EXPECT_EQ(list.getSize(), 1u);
    // The cast selects the overload that takes an index; a plain 0 could also convert to a null
    // Item pointer.
    list.removeAndDelete(std::size_t(0));
    EXPECT_EQ(list.getSize(), 0u);
}

TEST_F(ListTest, ClearAndDestructionDelete)
{
    {
        List list;
        list.clear();
        list.add(1, "a");
        list.add(2, "b");
        list.clear();
        EXPECT_EQ(list.getSize(), 0u);
        EXPECT_EQ(Item::alive, 0);
        list.add(3, "c");
    }
    EXPECT_EQ(Item::alive, 0);
}

TEST_F(ListTest, SortByLabelIsByteOrder)
{
    List list;
    for (const char* l : {"b", "B", "ab", "a"})
        list.add(0, l);
    list.sort(List::Label, true);
    // Capitals come before small letters in byte order, so "B" (0x42) precedes "a" (0x61), and "a"
    // precedes "ab" because it is a prefix of it.
    EXPECT_EQ(labels(list), (std::vector<std::string>{"B", "a", "ab", "b"}));
    list.sort(List::Label, false);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"b", "ab", "a", "B"}));
}

TEST_F(ListTest, SortByIdAndUnknownKey)
{
    List list;
    for (unsigned int id : {3u, 7u, 5u})
        list.add(id, std::to_string(id));
    // The value 2 is no known key, so the list must stay in insertion order 3, 7, 5.
    list.sort(static_cast<List::Type>(2), true);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"3", "7", "5"}));
    list.sort(List::Id, false);
    EXPECT_EQ(labels(list), (std::vector<std::string>{"7", "5", "3"}));
}

TEST_F(ListTest, RemoveDuplicatesKeepsOneAndDropsWithoutDeleting)
{
    List list;
    Item* a = list.add(5, "x");
    list.add(3, "y");
    Item* c = list.add(5, "z");
    list.removeDuplicates(List::Id);
    // The elements 5, 3, 5 come out sorted as 3, 5. Which of the two with id 5 stays is not fixed,
    // so the test accepts either and frees the other.
    ASSERT_EQ(list.getSize(), 2u);
    EXPECT_EQ(list.get(0)->id, 3u);
    EXPECT_EQ(list.get(1)->id, 5u);
    EXPECT_EQ(Item::alive, 3);
    delete (list.get(1) == a ? c : a);  // the dropped one is the caller's now
}

// removeDuplicates goes through the virtual sort.
struct CountingList : List
{
    int sorts = 0;
    void sort(Type key, bool ascending) override
    {
        ++sorts;
        List::sort(key, ascending);
    }
};

TEST_F(ListTest, RemoveDuplicatesCallsOverriddenSort)
{
    CountingList list;
    list.add(1, "a");
    list.removeDuplicates(List::Label);
    // Sorting runs exactly once even though a single element can't have a duplicate.
    EXPECT_EQ(list.sorts, 1);
}

TEST(SmartListTest, AddedElementOutlivesClearWhileReferenced)
{
    QVD::qelSmartList<SignedItem> list;
    std::shared_ptr<SignedItem> kept = list.add(1, "a");
    // The list gives up only its own reference; kept still owns the element, so reading its id
    // below is valid.
    list.clear();
    EXPECT_EQ(list.getSize(), 0u);
    EXPECT_EQ(kept->getId(), 1);
    EXPECT_EQ(list.get(0), nullptr);
}

TEST(SmartListTest, SignedIdsAndEqualLabels)
{
    QVD::qelSmartList<SignedItem> list;
    list.add(0xFFFFFFFFu, "");  // -1 as a signed id
    list.add(2, "");
    list.sort(QVD::qelSmartList<SignedItem>::Id, true);
    EXPECT_EQ(list.get(0)->getId(), -1);
    QVD::qelSmartList<SignedItem> copy(list);
    EXPECT_EQ(copy.get(0), list.get(0));  // copies share the elements
    list.removeDuplicates(QVD::qelSmartList<SignedItem>::Label);
    EXPECT_EQ(list.getSize(), 1u);
    // The copy shares the elements but has its own sequence, so dropping one from the original
    // does not shorten it.
    EXPECT_EQ(copy.getSize(), 2u);
}

}  // namespace
