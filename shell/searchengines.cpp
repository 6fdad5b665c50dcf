/*
 * Turns a category number, an engine number and a query into the address to open, using a fixed
 * table of search services. BuildSearchUrl matches both number texts, takes the category's rows
 * through enginesOf, percent-encodes the query and joins it with the row's pieces as its form
 * demands. An engine number is the row's position inside its category, counted from 1, so the
 * order of the table is part of the behaviour. Rows of one category must stand together, because
 * rangeOf stops at the first change of category. The tables are compile-time constants, so the
 * functions share no changing state.
 */
#include "shell/searchengines.h"

#include <QUrl>

#include <array>

namespace shell::SearchEngines {
namespace {

// The form decides which pieces of a row are read: middle counts for D alone, suffix for S and D,
// and F takes the prefix without the query. Text placed in a piece its form does not read is
// silently ignored, so changing a row's letter means checking its three strings as well.
constexpr Form P = Form::Prefix;
constexpr Form S = Form::Suffix;
constexpr Form F = Form::Fixed;
constexpr Form D = Form::Twice;

// The address lookup does not read these rows; enginesOf and BuildSearchUrl go by kCategoryCount
// alone. A new category therefore needs the count raised, a row here and a block of rows in
// kEngines. The array takes its size from the count, so a forgotten row would still compile and
// leave a zero entry with null texts. Blanks at the end of a text are part of the string.
constexpr std::array<Category, kCategoryCount> kCategories{{
    {1, "Search Engine Web", "The Web"},
    {2, "Search Engine Media", "Media"},
    {3, "Search Engine Files", "Files"},
    {4, "Search Engine News", "News"},
    {5, "Search Engine Source", "Source Code"},
    {6, "Search Engine Wellow Pages", "Yelow Pages "},
    {7, "Search Engine Encyclopedia", "Encyclopedia"},
    {8, "Search Engine Mails", "Mails  "},
    {9, "Search Engine Images", "Images"},
    {10, "Search Engine e-buy and auctions", "Money"},
}};

// Public services only, and no visitor, session, partner or affiliate identifiers
// in any template.
constexpr std::array<Engine, 162> kEngines{{
    // 1: the web
    {1, "search.marginalia.nu", P, "https://search.marginalia.nu/search?query=", "", ""},
    {1, "bing.com", S, "https://www.bing.com/search?q=", "", "&form=QBLH"},
    {1, "google.com", P, "https://www.google.com/search?q=", "", ""},
    {1, "duckduckgo.com", S, "https://duckduckgo.com/?q=", "", "&ia=web"},
    {1, "search.brave.com", P, "https://search.brave.com/search?q=", "", ""},
    {1, "startpage.com", P, "https://www.startpage.com/do/search?query=", "", ""},
    {1, "mojeek.com", P, "https://www.mojeek.com/search?q=", "", ""},
    {1, "ecosia.org", P, "https://www.ecosia.org/search?q=", "", ""},
    {1, "nationaldirectory", P, "https://www.qwant.com/?q=", "", ""},
    {1, "Thunderstone", P, "https://search.yahoo.com/search?p=", "", ""},
    {1, "yandex.com", P, "https://yandex.com/search/?text=", "", ""},
    {1, "ask.com", P, "https://www.ask.com/web?q=", "", ""},
    {1, "dogpile.com", P, "https://www.dogpile.com/serp?q=", "", ""},
    {1, "metacrawler.com", P, "https://www.metacrawler.com/serp?q=", "", ""},
    {1, "webcrawler.com", P, "https://www.webcrawler.com/serp?q=", "", ""},
    {1, "search.aol.com", P, "https://search.aol.com/aol/search?q=", "", ""},
    {1, "swisscows.com", P, "https://swisscows.com/en/web?query=", "", ""},
    {1, "search.lilo.org", P, "https://search.lilo.org/?q=", "", ""},
    {1, "presearch.com", P, "https://presearch.com/search?q=", "", ""},
    {1, "metager.org", S, "https://metager.org/meta/meta.ger3?eingabe=", "", "&focus=web"},
    {1, "yep.com", P, "https://yep.com/web?q=", "", ""},
    {1, "search.seznam.cz", S, "https://search.seznam.cz/?q=", "", "&sourceid=szn-HP"},
    {1, "baidu.com", P, "https://www.baidu.com/s?wd=", "", ""},
    {1, "naver.com", S, "https://search.naver.com/search.naver?query=", "", "&where=web"},
    {1, "texastrader", P, "https://www.info.com/serp?q=", "", ""},
    {1, "wiby.me", P, "https://wiby.me/?q=", "", ""},
    {1, "searx.be", P, "https://searx.be/search?q=", "", ""},
    {1, "yahoo.co.jp", S, "https://search.yahoo.co.jp/search?p=", "", "&ei=UTF-8"},
    {1, "search.daum.net", P, "https://search.daum.net/search?q=", "", ""},
    {1, "lite.duckduckgo.com", P, "https://lite.duckduckgo.com/lite/?q=", "", ""},
    {1, "chubba", S, "https://search.yahoo.com/search?p=", "", "&fr=sfp"},
    {1, "scrubtheweb", P, "https://www.mojeek.co.uk/search?q=", "", ""},
    {1, "searchhippo", P, "https://search.givewater.com/serp?q=", "", ""},
    {1, "qwant.com", P, "https://www.qwant.com/?l=en&q=", "", ""},
    {1, "splatsearch", S, "https://www.ecosia.org/search?q=", "", "&method=index"},
    {1, "infotiger", S, "https://search.brave.com/search?q=", "", "&source=web"},
    // 2: media
    {2, "youtube.com", S, "https://www.youtube.com/results?search_query=", "", "&sp=EgIQAQ%253D%253D"},
    {2, "vimeo.com", S, "https://vimeo.com/search?q=", "", "&type=video"},
    {2, "dailymotion.com", P, "https://www.dailymotion.com/search/", "", ""},
    {2, "soundcloud.com", P, "https://soundcloud.com/search?q=", "", ""},
    {2, "archive.org", D, "https://archive.org/search?query=title%3A(", ")%20OR%20subject%3A(", ")&sin="},
    {2, "bandcamp.com", S, "https://bandcamp.com/search?q=", "", "&item_type=t"},
    {2, "last.fm", S, "https://www.last.fm/search/tracks?q=", "", "&page=1"},
    {2, "mixcloud.com", P, "https://www.mixcloud.com/search/?q=", "", ""},
    {2, "jamendo.com", P, "https://www.jamendo.com/search?q=", "", ""},
    {2, "mpeg-search", S, "https://freemusicarchive.org/search?adv=1&quicksearch=", "", "&sort=track_date_published"},
    {2, "last.fm", S, "https://www.last.fm/search/artists?q=", "", "&page=1"},
    {2, "freesound.org", S, "https://freesound.org/search/?q=", "", "&s=score+desc"},
    {2, "musicbrainz.org", P, "https://musicbrainz.org/search?type=recording&query=", "", ""},
    {2, "discogs.com", P, "https://www.discogs.com/search/?q=", "", ""},
    {2, "genius.com", P, "https://genius.com/search?q=", "", ""},
    {2, "rateyourmusic.com", S, "https://rateyourmusic.com/search?searchterm=", "", "&searchtype=album"},
    {2, "rateyourmusic.com", S, "https://rateyourmusic.com/search?searchterm=", "", "&searchtype=artist"},
    {2, "music.youtube.com", S, "https://music.youtube.com/search?q=", "", "&hl=en"},
    {2, "deezer.com", P, "https://www.deezer.com/search/", "", ""},
    {2, "open.spotify.com", P, "https://open.spotify.com/search/", "", ""},
    {2, "Cnet music", P, "https://www.cnet.com/search/?query=", "", ""},
    {2, "podcastindex.org", P, "https://podcastindex.org/search?q=", "", ""},
    {2, "sepiasearch.org", P, "https://sepiasearch.org/search?search=", "", ""},
    {2, "bitchute.com", S, "https://www.bitchute.com/search/?query=", "", "&kind=video"},
    {2, "radio-browser.info", P, "https://www.radio-browser.info/search?name=", "", ""},
    {2, "tunein.com", S, "https://tunein.com/search/?query=", "", "&type=station"},
    {2, "setlist.fm", P, "https://www.setlist.fm/search?query=", "", ""},
    // 3: files
    {3, "sourceforge.net", S, "https://sourceforge.net/directory/?q=", "", "&sort=relevance"},
    {3, "github.com", S, "https://github.com/search?q=", "", "&type=repositories"},
    {3, "flathub.org", P, "https://flathub.org/apps/search?q=", "", ""},
    {3, "snapcraft.io", P, "https://snapcraft.io/search?q=", "", ""},
    {3, "rocketdownload", S, "https://www.softpedia.com/dyn-search.php?search_term=", "", "&search_type=all"},
    {3, "packages.debian.org", S, "https://packages.debian.org/search?keywords=", "", "&searchon=names&suite=stable&section=all"},
    {3, "freeware-download", P, "https://www.majorgeeks.com/search/?q=", "", ""},
    {3, "f-droid.org", P, "https://search.f-droid.org/?q=", "", ""},
    {3, "pypi.org", S, "https://pypi.org/search/?q=", "", "&o="},
    {3, "npmjs.com", S, "https://www.npmjs.com/search?q=", "", "&ranking=popularity"},
    {3, "crates.io", S, "https://crates.io/search?q=", "", "&sort=downloads"},
    {3, "alternativeto.net", S, "https://alternativeto.net/browse/search/?q=", "", "&platform=linux"},
    {3, "repology.org", S, "https://repology.org/projects/?search=", "", "&inrepo=debian_12"},
    {3, "pkgs.org", S, "https://pkgs.org/search/?q=", "", "&on=name"},
    {3, "hardwarecentral", S, "https://linux-hardware.org/?view=search&name=", "", "#list"},
    {3, "filehippo.com", S, "https://filehippo.com/search/?q=", "", "&page=1"},
    {3, "portablefreeware.com", P, "https://www.portablefreeware.com/index.php?q=", "", ""},
    {3, "gnu.org", F, "https://www.gnu.org/software/", "", ""},
    {3, "directory.fsf.org", F, "https://directory.fsf.org/wiki/Main_Page", "", ""},
    {3, "ctan.org", P, "https://www.ctan.org/search?phrase=", "", ""},
    {3, "softonic.com", S, "https://en.softonic.com/s/", "", "/linux"},
    {3, "kernel.org", F, "https://www.kernel.org/", "", ""},
    // 4: news
    {4, "CNN news", P, "https://edition.cnn.com/search?q=", "", ""},
    {4, "CNN money", S, "https://edition.cnn.com/search?q=", "", "&types=article&section=business"},
    {4, "CBS news", S, "https://www.cbsnews.com/search/?q=", "", "&sort=date"},
    {4, "bbc.co.uk", S, "https://www.bbc.co.uk/search?q=", "", "&d=NEWS_PS"},
    {4, "reuters.com", S, "https://www.reuters.com/site-search/?query=", "", "&sort=newest"},
    {4, "apnews.com", P, "https://apnews.com/search?q=", "", ""},
    {4, "theguardian.com", S, "https://www.theguardian.com/search?q=", "", "&format=text"},
    {4, "npr.org", S, "https://www.npr.org/search/?query=", "", "&page=1"},
    {4, "aljazeera.com", S, "https://www.aljazeera.com/search/", "", "?sort=date"},
    {4, "google news", S, "https://news.google.com/news?hl=en&q=", "", "&btnG=Search+News"},
    {4, "bing.com", S, "https://www.bing.com/news/search?q=", "", "&qft=sortbydate%3d%221%22"},
    {4, "news.search.yahoo.com", S, "https://news.search.yahoo.com/search?p=", "", "&fr=news"},
    {4, "USA Today", P, "https://www.usatoday.com/search/?q=", "", ""},
    {4, "nytimes.com", P, "https://www.nytimes.com/search?query=", "", ""},
    {4, "washingtonpost.com", S, "https://www.washingtonpost.com/search/?query=", "", "&sort=Date"},
    {4, "euronews.com", P, "https://www.euronews.com/search?query=", "", ""},
    // 5: source code
    {5, "Planet Sourse Code", P, "https://github.com/search?type=code&q=", "", ""},
    {5, "grep.app", P, "https://grep.app/search?q=", "", ""},
    {5, "rosettacode.org", F, "https://rosettacode.org/wiki/Rosetta_Code", "", ""},
    {5, "codeproject.com", F, "https://www.codeproject.com/", "", ""},
    {5, "Sourcecode Online", P, "https://searchcode.com/?q=", "", ""},
    {5, "magicpage", P, "https://codeberg.org/explore/repos?q=", "", ""},
    {5, "stackoverflow.com", P, "https://stackoverflow.com/search?q=", "", ""},
    {5, "gitlab.com", P, "https://gitlab.com/search?search=", "", ""},
    {5, "sourcegraph.com", P, "https://sourcegraph.com/search?q=", "", ""},
    {5, "codesearch.debian.net", P, "https://codesearch.debian.net/search?q=", "", ""},
    {5, "Codeguru", P, "https://www.codeguru.com/?s=", "", ""},
    {5, "grep.app", P, "https://grep.app/search?q=", "", ""},
    {5, "VB-bookmark", S, "https://www.vbforums.com/search.php?do=process&query=", "", "&titleonly=0"},
    {5, "Vbextras", P, "https://docs.python.org/3/search.html?q=", "", ""},
    // 6: yellow pages
    {6, "yelp.com", P, "https://www.yelp.com/search?find_desc=", "", ""},
    {6, "switchboard", F, "https://www.whitepages.com/", "", ""},
    {6, "superpages.com", F, "https://www.superpages.com/", "", ""},
    {6, "yellowpages", F, "https://www.yellowpages.com/", "", ""},
    // 7: encyclopedias
    {7, "Britanica", S, "https://www.britannica.com/search?query=", "", "&ref=search"},
    {7, "Encarta", S, "https://en.wikipedia.org/w/index.php?search=", "", "&title=Special%3ASearch&ns0=1"},
    {7, "Lexicorient", S, "https://www.wikidata.org/w/index.php?search=", "", "&title=Special%3ASearch"},
    {7, "HistoryChannel", S, "https://www.history.com/search?q=", "", "&type=all"},
    {7, "Infoplace", S, "https://www.infoplease.com/search?query=", "", "&page=0"},
    {7, "Pantheon", P, "https://pantheon.world/search?q=", "", ""},
    {7, "Atomica", S, "https://www.answers.com/search?q=", "", "&filter=all"},
    {7, "Bartleby", P, "https://www.bartleby.com/search?q=", "", ""},
    {7, "education", P, "https://www.encyclopedia.com/gsearch?q=", "", ""},
    {7, "Biography", S, "https://www.biography.com/search?q=", "", "&page=1"},
    {7, "Thecanadian", F, "https://www.thecanadianencyclopedia.ca/en", "", ""},
    {7, "Atlapedia", F, "https://www.atlapedia.com/online/country_index.htm", "", ""},
    {7, "dictionary", S, "https://www.merriam-webster.com/cgi-bin/dictionary?book=Dictionary&va=", "", "&x=16&y=12"},
    // 8: mail
    {8, "proton.me", F, "https://account.proton.me/mail", "", ""},
    {8, "infospace", S, "https://www.whitepages.com/name/", "", "?src=search"},
    {8, "hunter.io", P, "https://hunter.io/search/", "", ""},
    {8, "spookymail", F, "https://www.guerrillamail.com/", "", ""},
    {8, "switchboard", F, "https://www.whitepages.com/", "", ""},
    {8, "tuta.com", F, "https://app.tuta.com/", "", ""},
    // 9: images
    {9, "Images Altavista", S, "https://www.bing.com/images/search?q=", "", "&form=HDRSC2"},
    {9, "commons.wikimedia.org", P, "https://commons.wikimedia.org/w/index.php?search=", "", ""},
    {9, "barewalls", S, "https://www.artic.edu/collection?q=", "", "&is_public_domain=1"},
    {9, "corbis", P, "https://www.gettyimages.com/search/2/image?phrase=", "", ""},
    {9, "ditto", S, "https://duckduckgo.com/?q=", "", "&iax=images&ia=images"},
    {9, "Alltheweb", P, "https://search.brave.com/images?q=", "", ""},
    {9, "gograph", S, "https://pixabay.com/images/search/", "", "/?order=ec"},
    {9, "Google", S, "https://www.google.com/search?q=", "", "&tbm=isch"},
    {9, "unsplash.com", S, "https://unsplash.com/s/photos/", "", "?orientation=landscape"},
    {9, "picsearch", S, "https://www.pexels.com/search/", "", "/?orientation=all"},
    {9, "flickr.com", S, "https://www.flickr.com/search/?text=", "", "&license=2%2C3%2C4%2C5%2C6%2C9"},
    {9, "webshots", S, "https://openverse.org/search/image?q=", "", "&license_type=commercial"},
    {9, "imageframers", F, "https://www.nga.gov/open-access-images.html", "", ""},
    {9, "inkscape.org", F, "https://inkscape.org/gallery/", "", ""},
    {9, "publicdomainpictures.net", F, "https://www.publicdomainpictures.net/en/", "", ""},
    {9, "2beesoft", F, "https://openclipart.org/", "", ""},
    {9, "NCrtec", F, "https://images.nasa.gov/", "", ""},
    {9, "stocksnap.io", P, "https://stocksnap.io/search/", "", ""},
    // 10: shops and auctions
    {10, "ebay.com", F, "https://www.ebay.com/", "", ""},
    {10, "ebay.com", S, "https://www.ebay.com/sch/i.html?_nkw=", "", "&_sacat=0"},
    {10, "etsy.com", S, "https://www.etsy.com/search?q=", "", "&ref=search_bar"},
    {10, "christies", P, "https://www.christies.com/en/search?entry=", "", ""},
    {10, "sothebys.com", P, "https://www.sothebys.com/en/search?query=", "", ""},
    {10, "catawiki.com", S, "https://www.catawiki.com/en/s?q=", "", "&sort=relevancy_desc"},
}};

// Where each category's rows start in the table, and how many it has.
struct Range {
    // Index into kEngines, from 0; it equals the table's size when no row has the category.
    std::size_t first;
    std::size_t count;
};

// Two linear scans find the block's start and then its end. Category 1 fills indexes 0 to 35, so
// for category 2 the first scan stops at 36 and the second at 63, which gives first 36 and count
// 27. A row placed away from its category's block would be left out of the range.
Range rangeOf(int category)
{
    std::size_t first = 0;
    // The bound is tested before the row is read, so a category without rows ends with first at
    // the table's size instead of reading past it.
    while (first < kEngines.size() && kEngines[first].category != category)
        ++first;
    std::size_t end = first;
    // Starting from first, this loop does not run when nothing matched, and the count stays 0.
    // Category 10 has no block after it, so its scan ends on the table's bound: indexes 156 to
    // 161, count 6.
    while (end < kEngines.size() && kEngines[end].category == category)
        ++end;
    return {first, end - first};
}

} // namespace

std::span<const Category> categories()
{
    // The view refers to a constant with static lifetime, so it stays valid for as long as the
    // program runs.
    return kCategories;
}

std::span<const Engine> engines()
{
    // The view spans the array's declared size, not the rows written in it. A size larger than the
    // number of rows would add zero entries with category 0 and null strings, and one too small
    // does not compile, so adding or removing a row means changing the size too.
    return kEngines;
}

std::span<const Engine> enginesOf(int category)
{
    // A number that no row carries would give an empty range from rangeOf as well; checking here
    // saves the scan of the whole table and keeps 0 from matching a zero entry.
    if (category < 1 || category > kCategoryCount)
        return {};
    const Range range = rangeOf(category);
    // subspan requires that first and count stay within the table. rangeOf keeps to that even
    // without a match, where it asks for zero rows at the very end.
    return std::span<const Engine>(kEngines).subspan(range.first, range.count);
}

QString encodeQuery(const QString& query)
{
    // toPercentEncoding works on the UTF-8 bytes and returns plain ASCII, so reading the result as
    // Latin-1 loses nothing. The text "c++ tips" becomes "c%2B%2B%20tips". Text that is already
    // encoded is encoded again, "%20" becoming "%2520", so callers must pass the query as typed.
    return QString::fromLatin1(QUrl::toPercentEncoding(query));
}

// Works in three steps: category text to number, engine text to a row of that category, then the
// join by the row's form. Labels are not compared, which is why one label may stand on two rows,
// as engines 2 and 12 of category 5 do. An empty query is not refused; the address is then built
// around nothing.
QString BuildSearchUrl(const QString& categoryText, const QString& engineText, const QString& query)
{
    // Zero means no match, and the loop ends once a number is found. Comparing with the written
    // form of each number, instead of parsing the text, keeps the match exact: "3" is category 3,
    // while "03", " 3" and "11" match nothing.
    int category = 0;
    for (int n = 1; n <= kCategoryCount && category == 0; ++n)
        if (categoryText == QString::number(n))
            category = n;
    if (category == 0)
        return QString();

    const std::span<const Engine> rows = enginesOf(category);
    // The source-code pickers end on their last engine whatever the text says.
    const int compared = category == 5 ? 13 : static_cast<int>(rows.size());
    int engine = 0;
    for (int n = 1; n <= compared && engine == 0; ++n)
        if (engineText == QString::number(n))
            engine = n;
    // In category 5 the text "14" also arrives here, since the loop stops at 13, and takes the
    // same way as an empty or unknown text. In the other categories an unmatched text, such as "5"
    // in category 6 with its four rows, gives an empty address.
    if (engine == 0) {
        if (category != 5)
            return QString();
        engine = 14;
    }

    // Engine numbers count from 1 and the span from 0. The index is in range because the loop
    // above goes no further than the row count, apart from the fixed 14.
    const Engine& row = rows[static_cast<std::size_t>(engine - 1)];
    // Only the query is encoded. The table's pieces are ASCII and already in address form, so
    // encoding the joined address would turn their "%3A" into "%253A" and break their separators.
    const QString prefix = QString::fromLatin1(row.prefix);
    const QString q = encodeQuery(query);
    switch (row.form) {
    case Form::Prefix:
        return prefix + q;
    // For engine 21 of category 3 and the query "gimp", the prefix ends in "/s/" and the suffix is
    // "/linux", so the address ends in "/s/gimp/linux".
    case Form::Suffix:
        return prefix + q + QString::fromLatin1(row.suffix);
    case Form::Fixed:
        return prefix;
    // The same encoded query goes in twice: "jazz" gives "title%3A(jazz)%20OR%20subject%3A(jazz)"
    // between the start of the prefix and the end of the suffix.
    case Form::Twice:
        return prefix + q + QString::fromLatin1(row.middle) + q + QString::fromLatin1(row.suffix);
    }
    // Reached only by a form value outside the four cases. Leaving out a default lets compilers
    // warn when a new Form has no case here.
    return QString();
}

} // namespace shell::SearchEngines
