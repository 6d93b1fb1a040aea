/*
 * Checks how a contract, a list of named members of a type, is turned by a resolver into the form
 * that writes objects to JSON and reads them back. Members are registered first, then Resolve
 * applies the resolver's naming, ignore tables and member marks, and the result serves Write and
 * Read. Writing and reading are filtered separately, so many tests show a property hidden one way
 * and still working the other way. Most cases use Song, whose title comes from its base Media, so
 * that entries can be tried against the declaring type as well as the derived one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/Describe.h"
#include "utility/systems/JsonContract.h"

namespace described {
// Stars has no storage of its own: it is computed from rank, and setting it overwrites rank with
// half the value. A test can thus see from rank alone whether Stars was read.
struct Card {
    std::string Title;
    int rank = 0;
    int secret = 0;
    int Stars() const { return rank * 2; }
    void SetStars(int v) { rank = v / 2; }
};
// The flags decide what a contract built from this description does: rank is written but not read,
// and secret is not written.
ORBIT_DESCRIBE(Card, ORBIT_FIELD(Card, Title),
               ORBIT_FIELD(Card, rank, RAZoro::Orbit::Tools::MemberFlags::ReadOnly),
               ORBIT_FIELD(Card, secret, RAZoro::Orbit::Tools::MemberFlags::Private),
               ORBIT_PROPERTY(Card, "Stars", &Card::Stars, &Card::SetStars))
}  // namespace described

namespace {

using namespace RAZoro::Orbit::Tools;
using Systems::CompositeContractResolver;
using Systems::ContractResolver;
using Systems::DeserializeOnlyContractResolver;
using Systems::FallbackJsonProperty;
using Systems::FallbackJsonPropertyResolver;
using Systems::JsonContract;
using Systems::JsonMemberFlags;
using Systems::ordered_json;

struct Media {
    std::string title;
};
// tags can be absent while ratings can only be empty; the empty-list test relies on that
// difference.
struct Song : Media {
    int length = 0;
    std::string artist;
    std::optional<std::vector<std::string>> tags;
    std::vector<int> ratings;
};

// Builds a fresh contract on each call, and only the artist member can be varied. The type of
// &Song::title is a pointer to a member of Media, so the declaring class is known without being
// passed in. Names are given in Pascal case to show what each resolver does with casing.
JsonContract<Song> SongContract(JsonMemberFlags artistFlags = JsonMemberFlags::None,
                                std::optional<FallbackJsonProperty> artistFallback = {}) {
    JsonContract<Song> c;
    c.Member("Title", &Song::title)
        .Member("Length", &Song::length)
        .Member("Artist", &Song::artist, artistFlags, std::move(artistFallback))
        .Member("Tags", &Song::tags)
        .Member("Ratings", &Song::ratings);
    return c;
}

// Each field differs from its default, so a property that is not written, or a list that is reset
// on reading, shows up.
Song Sample() {
    Song s;
    s.title = "Tide";
    s.length = 180;
    s.artist = "Reef";
    s.tags = std::vector<std::string>{"sea"};
    s.ratings = {5};
    return s;
}

// ordered_json keeps insertion order, so the result also fixes the order of writing. The explicit
// iterator is needed because key() belongs to it and not to the element.
std::vector<std::string> Keys(const ordered_json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

// Each row fills the ignore table for one type and lists the keys that are still written. Names
// match regardless of case, so "ARTIST" hides artist. An entry counts against the class that
// declares the property: one for Song with no names leaves title, which Media declares.
TEST(JsonContract, IgnoreTablesByDeclaringTypeAndName) {
    struct Case {
        const char* name;
        std::type_index type;
        std::vector<std::string> names;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {"no names hides every property of the type", typeid(Song), {}, {"title"}},
        {"member casing matches the camel-case name",
         typeid(Song),
         {"Length", "ARTIST"},
         {"title", "tags", "ratings"}},
        {"a base entry matches the inherited property",
         typeid(Media),
         {"title"},
         {"length", "artist", "tags", "ratings"}},
        {"the base's properties are hidden by the base entry",
         typeid(Media),
         {},
         {"length", "artist", "tags", "ratings"}},
        {"another type's entry changes nothing",
         typeid(int),
         {},
         {"title", "length", "artist", "tags", "ratings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FallbackJsonPropertyResolver resolver;
        // The table has to be filled before Resolve, which is where the contract meets it.
        resolver.SerializeIgnore(c.type, c.names);
        auto contract = SongContract().Resolve(resolver);
        EXPECT_EQ(Keys(contract.Write(Sample())), c.written);
        // Writing only: every property is still read.
        Song read;
        contract.Read(ordered_json::parse(R"({"title":"T","length":7,"artist":"A"})"), read);
        EXPECT_EQ(read.title, "T");
        EXPECT_EQ(read.length, 7);
        EXPECT_EQ(read.artist, "A");
    }
    // The derived type's entry does not reach a property its base declares.
    FallbackJsonPropertyResolver derived;
    derived.SerializeIgnore(typeid(Song), {"title"});
    // title is the first member registered, so finding it at index 0 proves it was not hidden.
    EXPECT_EQ(Keys(SongContract().Resolve(derived).Write(Sample()))[0], "title");
}

TEST(JsonContract, DeserializeIgnoreAndQueries) {
    FallbackJsonPropertyResolver resolver;
    // The second call for the same type adds to the first; both names are ignored afterwards.
    resolver.DeserializeIgnore(typeid(Song), {"length"}).DeserializeIgnore(typeid(Song), {"Artist"});
    EXPECT_FALSE(resolver.IsDeserializeIgnored(typeid(Media), "title"));
    EXPECT_TRUE(resolver.IsDeserializeIgnored(typeid(Song), "LENGTH"));
    EXPECT_TRUE(resolver.IsDeserializeIgnored(typeid(Song), "artist"));
    EXPECT_FALSE(resolver.IsDeserializeIgnored(typeid(Song), "tags"));
    EXPECT_FALSE(resolver.IsSerializeIgnored(typeid(Song), "length"));
    // Without names the entry covers the whole type, so even a name that is no member counts as
    // ignored.
    resolver.SerializeIgnore(typeid(Song));
    EXPECT_TRUE(resolver.IsSerializeIgnored(typeid(Song), "anything"));

    auto contract = SongContract().Resolve(resolver);
    Song s;
    contract.Read(ordered_json::parse(R"({"title":"T","length":7,"artist":"A"})"), s);
    EXPECT_EQ(s.title, "T");
    // The fields keep the defaults of Song, since an ignored key is passed over and is no error.
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.artist, "");
}

TEST(JsonContract, FallbackNamesAreReadNeverWritten) {
    // By is the preferred name, used for writing exactly as given and not camel cased; the two
    // names after it are extra keys for reading.
    const FallbackJsonProperty fb{"By", {"singer", "artist"}};
    FallbackJsonPropertyResolver resolver;
    // Not read under its own name, yet the fallback names still are.
    resolver.DeserializeIgnore(typeid(Song), {"artist"});
    auto contract = SongContract(JsonMemberFlags::None, fb).Resolve(resolver);
    const ordered_json written = contract.Write(Sample());
    EXPECT_EQ(Keys(written), (std::vector<std::string>{"title", "length", "By", "tags", "ratings"}));
    EXPECT_EQ(written["By"], "Reef");
    // The preferred name inherits the member's ignore entry; the fallback names are read anyway.
    const std::pair<const char*, bool> reads[] = {{"By", false}, {"singer", true}, {"artist", true}};
    // One key at a time in a new Song, so a hit can only come from that key.
    for (const auto& [key, read] : reads) {
        SCOPED_TRACE(key);
        Song s;
        ordered_json j = ordered_json::object();
        j[key] = "Coral";
        contract.Read(j, s);
        EXPECT_EQ(s.artist == "Coral", read);
    }
    // With no ignore entry the preferred name is read too, which shows that the miss above comes
    // from the table.
    FallbackJsonPropertyResolver open;
    Song s;
    SongContract(JsonMemberFlags::None, fb).Resolve(open).Read(ordered_json::parse(R"({"By":"Coral"})"), s);
    EXPECT_EQ(s.artist, "Coral");
    EXPECT_FALSE(contract.Write(Sample()).contains("singer"));
}

// Two rules apply in turn: first by member name as registered, then by the final JSON name, where
// "Name" and "name" meet once camel cased.
TEST(JsonContract, LaterPropertyOfANameReplacesEarlier) {
    struct Twins {
        int Name = 1;
        int name = 2;
        int other = 3;
    };
    JsonContract<Twins> c;
    c.Member("Name", &Twins::Name).Member("other", &Twins::other).Member("Name", &Twins::other);
    c.Member("name", &Twins::name);
    FallbackJsonPropertyResolver resolver;
    auto contract = c.Resolve(resolver);
    // The second "Name" member is dropped (first of each member name); "name" replaces the camel
    // cased "Name" and moves to the end.
    EXPECT_EQ(contract.Write(Twins{}).dump(), R"({"other":3,"name":2})");
}

// With the composite resolver an absent list is written as [] and a null is read as an empty list;
// the camel-case resolver alone keeps null in both directions. ratings is [] in either case, as a
// plain vector cannot be absent.
TEST(JsonContract, EmptyListDefault) {
    struct Case {
        const char* name;
        bool composite;
        const char* writtenTags;
        const char* writtenRatings;
        bool readTagsEngaged;
    };
    const Case cases[] = {
        {"composite resolver", true, "[]", "[]", true},
        {"camel-case resolver alone", false, "null", "[]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeContractResolver composite;
        FallbackJsonPropertyResolver plain;
        // The cast names the common base, so both branches give a reference to the same type and
        // no resolver is copied.
        const ContractResolver& resolver =
            c.composite ? static_cast<const ContractResolver&>(composite) : plain;
        auto contract = SongContract().Resolve(resolver);
        Song s;
        const ordered_json j = contract.Write(s);
        EXPECT_EQ(j["tags"].dump(), c.writtenTags);
        EXPECT_EQ(j["ratings"].dump(), c.writtenRatings);
        // Starts from a filled tags list, so a null that was passed over would leave "sea" behind
        // and fail.
        Song r = Sample();
        contract.Read(ordered_json::parse(R"({"tags":null})"), r);
        EXPECT_EQ(r.tags.has_value(), c.readTagsEngaged);
        if (r.tags) {
            EXPECT_TRUE(r.tags->empty());
        }
    }
    // A null list read into a plain list gives an empty one under the composite resolver.
    CompositeContractResolver composite;
    Song r = Sample();
    SongContract().Resolve(composite).Read(ordered_json::parse(R"({"ratings":null})"), r);
    EXPECT_TRUE(r.ratings.empty());
}

// Crosses each mark with three resolvers. SerializeIgnore and DeserializeOnly have the same
// effect, as do DeserializeIgnore and SerializeOnly. The composite and deserialize-only resolvers
// obey the marks; the plain one looks only at Mask, and then only for writing.
TEST(JsonContract, MemberMarks) {
    struct Case {
        JsonMemberFlags flag;
        bool written;
        bool read;
    };
    const Case cases[] = {
        {JsonMemberFlags::None, true, true},
        {JsonMemberFlags::SerializeIgnore, false, true},
        {JsonMemberFlags::DeserializeOnly, false, true},
        {JsonMemberFlags::DeserializeIgnore, true, false},
        {JsonMemberFlags::SerializeOnly, true, false},
        {JsonMemberFlags::Mask, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.flag));
        const bool masked = c.flag == JsonMemberFlags::Mask;
        CompositeContractResolver composite;
        DeserializeOnlyContractResolver deserializeOnly;
        FallbackJsonPropertyResolver plain;
        struct R {
            const ContractResolver* resolver;
            const char* key;
            bool marksApply;
        };
        // The key differs because the deserialize-only resolver keeps the registered casing,
        // "Artist", while the other two camel case it.
        for (const R& r : {R{&composite, "artist", true}, R{&deserializeOnly, "Artist", true},
                           R{&plain, "artist", false}}) {
            auto contract = SongContract(c.flag).Resolve(*r.resolver);
            // || binds tighter than ?:, so this reads as (marksApply or masked) ? c.written :
            // true. For Mask under the plain resolver it gives false, for SerializeIgnore true.
            const bool written = r.marksApply || masked ? c.written : true;
            const bool read = r.marksApply ? c.read : true;
            EXPECT_EQ(contract.Write(Sample()).contains(r.key), written) << r.key;
            Song s;
            ordered_json j = ordered_json::object();
            j[r.key] = "Coral";
            contract.Read(j, s);
            EXPECT_EQ(s.artist == "Coral", read) << r.key;
        }
    }
}

// Both properties share the field level and carry the same mark, and differ only in having a
// setter. Shown is written despite its mark, while Hidden obeys it and is left out, yet is still
// read.
TEST(JsonContract, MarksOnASetterlessPropertyHaveNoEffectUnderDeserializeOnly) {
    struct Badge {
        int level = 4;
        int Level() const { return level; }
        void SetLevel(int v) { level = v; }
    };
    JsonContract<Badge> c;
    c.Property<Badge>("Shown", &Badge::Level, nullptr, JsonMemberFlags::SerializeIgnore)
        .Property<Badge>("Hidden", &Badge::Level, &Badge::SetLevel, JsonMemberFlags::SerializeIgnore);
    DeserializeOnlyContractResolver resolver;
    auto contract = c.Resolve(resolver);
    EXPECT_EQ(contract.Write(Badge{}).dump(), R"({"Shown":4})");
    Badge b;
    contract.Read(ordered_json::parse(R"({"Shown":9})"), b);
    EXPECT_EQ(b.level, 4);  // no setter: never read
    contract.Read(ordered_json::parse(R"({"Hidden":9})"), b);
    EXPECT_EQ(b.level, 9);
}

TEST(JsonContract, BadInputFailsWithTheProperty) {
    CompositeContractResolver resolver;
    auto contract = SongContract().Resolve(resolver);
    Song s;
    try {
        contract.Read(ordered_json::parse(R"({"length":"long"})"), s);
        // FAIL leaves the test function at once and does not throw, so the catch below cannot
        // swallow it.
        FAIL() << "read";
    } catch (const FormatException& e) {
        // The message has to name the property by its JSON name, in quotes.
        EXPECT_NE(std::string(e.what()).find("'length'"), std::string::npos) << e.what();
    }
    // The root must be an object, and in the next line a number inside a list of strings is
    // refused as well.
    EXPECT_THROW(contract.Read(ordered_json::array(), s), FormatException);
    EXPECT_THROW(contract.Read(ordered_json::parse(R"({"tags":[1]})"), s), FormatException);
}

// A described type needs no Member calls; Mark then adjusts single members by name and throws for
// a name the description lacks. The new name Stars is kept as given, so the output mixes rank with
// a capitalised Stars.
TEST(JsonContract, FromMemberDescription) {
    auto contract = JsonContract<described::Card>::FromDescription();
    contract.Mark("Stars", JsonMemberFlags::None, FallbackJsonProperty{"Stars", {"score"}});
    EXPECT_THROW(contract.Mark("missing", JsonMemberFlags::Mask), ArgumentException);
    CompositeContractResolver resolver;
    resolver.SerializeIgnore(typeid(described::Card), {"title"});
    auto resolved = contract.Resolve(resolver);
    described::Card card{"Ace", 3, 99};
    // title is hidden by the table, and Stars is computed as 3 * 2 = 6.
    EXPECT_EQ(resolved.Write(card).dump(), R"({"rank":3,"Stars":6})");
    described::Card read;
    resolved.Read(ordered_json::parse(R"({"title":"King","rank":5,"score":8})"), read);
    EXPECT_EQ(read.Title, "King");
    // SetStars(8) stores 8 / 2 = 4, so 4 shows both that the 5 was passed over and that "score"
    // reached the setter.
    EXPECT_EQ(read.rank, 4);  // a read-only field is not read; the fallback name sets Stars
}

}  // namespace
