// The built-in vocabulary tables (tags, attributes, named character
// references, length units, character-set names) and the lookups over them:
// perfect hashes for the tag and attribute names the token reader looks up
// in every tag, binary searches for the rest; with compile-time checks of
// their order, their ids and the hashes.
#include "lexer/vocab.h"

#include <stddef.h>
#include <stdint.h>

#include <bit>
#include <cstring>

#include "frame/proc.h"
#include "input/decode.h"

namespace hf {
namespace {

// Difference of the first differing bytes (ASCII A..Z folded to lower case
// when Fold), as unsigned values; 0 when both strings end together.
template <bool Fold>
constexpr int CompareBytes(const char *a, const char *b) {
  for (;; ++a, ++b) {
    unsigned ca = static_cast<unsigned char>(*a);
    unsigned cb = static_cast<unsigned char>(*b);
    if (Fold) {
      if (ca >= 'A' && ca <= 'Z') ca += 0x20;
      if (cb >= 'A' && cb <= 'Z') cb += 0x20;
    }
    if (ca != cb || ca == 0) return static_cast<int>(ca) - static_cast<int>(cb);
  }
}

// Binary search over count rows whose names are in ascending order under
// Fold's comparison; returns the row position or -1. Probes (low + high) / 2.
template <bool Fold, typename NameAt>
constexpr int FindRow(const char *key, int count, NameAt name_at) {
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int probe = (low + high) / 2;
    int c = CompareBytes<Fold>(key, name_at(probe));
    if (c == 0) return probe;
    if (c > 0) {
      low = probe + 1;
    } else {
      high = probe - 1;
    }
  }
  return -1;
}

}  // namespace

constexpr TagRow kTagRows[kTagCount] = {
    {"", kTagNone, 0, 0},
    {"!--", kTagBang, kClassEmpty, 0},
    {"a", kTagA, kClassImplied, 0},
    {"abbrev", kTagAbbrev, kClassFormatting, 1},
    {"abstract", kTagAbstract, kClassContainer, 11},
    {"acronym", kTagAcronym, kClassFormatting, 1},
    {"added", kTagAdded, kClassFormatting, 12},
    {"address", kTagAddress, kClassContainer, 41},
    {"anim", kTagAnim, kClassEmpty, 0},
    {"applet", kTagApplet, kClassContainer, 0},
    {"area", kTagArea, kClassEmpty, 0},
    {"arg", kTagArg, kClassFormatting, 31},
    {"au", kTagAu, kClassFormatting, 1},
    {"b", kTagB, kClassFormatting, 13},
    {"base", kTagBase, kClassEmpty, 0},
    {"basefont", kTagBasefont, kClassEmpty, 0},
    {"bg", kTagBg, kClassEmpty, 1},
    {"bgsound", kTagBgsound, kClassEmpty, 0},
    {"big", kTagBig, kClassFormatting, 44},
    {"blockquote", kTagBlockquote, kClassContainer, 0},
    {"body", kTagBody, kClassStructure, 0},
    {"box", kTagBox, kClassEmpty, 0},
    {"br", kTagBr, kClassEmpty, 0},
    {"byline", kTagByline, kClassContainer, 42},
    {"caption", kTagCaption, kClassContainer, 4},
    {"center", kTagCenter, kClassContainer, 4},
    {"changed", kTagChanged, kClassContainer, 0},
    {"cite", kTagCite, kClassFormatting, 33},
    {"cmd", kTagCmd, kClassFormatting, 31},
    {"code", kTagCode, kClassFormatting, 31},
    {"col", kTagCol, kClassEmpty, 0},
    {"comment", kTagComment, kClassContainer, 0},
    {"credit", kTagCredit, kClassFormatting, 14},
    {"dd", kTagDd, kClassImplied, 7},
    {"del", kTagDel, kClassFormatting, 15},
    {"dfn", kTagDfn, kClassFormatting, 33},
    {"dir", kTagDir, kClassContainer, 0},
    {"div", kTagDiv, kClassContainer, 0},
    {"dl", kTagDl, kClassContainer, 2},
    {"dt", kTagDt, kClassImplied, 2},
    {"em", kTagEm, kClassFormatting, 14},
    {"fig", kTagFig, kClassContainer, 8},
    {"font", kTagFont, kClassContainer, 0},
    {"footnote", kTagFootnote, kClassContainer, 0},
    {"form", kTagForm, kClassEmpty, 0},
    {"frame", kTagFrame, kClassEmpty, 0},
    {"frameset", kTagFrameset, kClassContainer, 0},
    {"h1", kTagH1, kClassContainer, 20},
    {"h2", kTagH2, kClassContainer, 21},
    {"h3", kTagH3, kClassContainer, 22},
    {"h4", kTagH4, kClassContainer, 23},
    {"h5", kTagH5, kClassContainer, 24},
    {"h6", kTagH6, kClassContainer, 25},
    {"head", kTagHead, kClassStructure, 0},
    {"hr", kTagHr, kClassEmpty, 0},
    {"html", kTagHtml, kClassStructure, 0},
    {"htmlplus", kTagHtmlplus, kClassStructure, 0},
    {"i", kTagI, kClassFormatting, 14},
    {"image", kTagImage, kClassContainer, 0},
    {"img", kTagImg, kClassEmpty, 0},
    {"inc", kTagInc, kClassEmpty, 0},
    {"input", kTagInput, kClassEmpty, 0},
    {"ins", kTagIns, kClassFormatting, 12},
    {"isindex", kTagIsindex, kClassEmpty, 0},
    {"kbd", kTagKbd, kClassFormatting, 34},
    {"key", kTagKey, kClassFormatting, 34},
    {"l", kTagL, kClassEmpty, 0},
    {"lang", kTagLang, kClassEmpty, 0},
    {"lh", kTagLh, kClassImplied, 3},
    {"li", kTagLi, kClassImplied, 0},
    {"link", kTagLink, kClassEmpty, 0},
    {"listing", kTagListing, kClassFormatting, 35},
    {"lit", kTagLit, kClassFormatting, 36},
    {"map", kTagMap, kClassEmpty, 0},
    {"margin", kTagMargin, kClassFormatting, 8},
    {"marquee", kTagMarquee, kClassContainer, 0},
    {"math", kTagMath, kClassEmpty, 0},
    {"menu", kTagMenu, kClassContainer, 0},
    {"meta", kTagMeta, kClassEmpty, 0},
    {"mh", kTagMh, kClassFormatting, 8},
    {"nextid", kTagNextid, kClassEmpty, 0},
    {"noframes", kTagNoframes, kClassStructure, 0},
    {"note", kTagNote, kClassContainer, 0},
    {"object", kTagObject, kClassContainer, 0},
    {"ol", kTagOl, kClassContainer, 0},
    {"option", kTagOption, kClassEmpty, 0},
    {"over", kTagOver, kClassEmpty, 0},
    {"p", kTagP, kClassStructure, 0},
    {"param", kTagParam, kClassEmpty, 0},
    {"person", kTagPerson, kClassFormatting, 1},
    {"plaintext", kTagPlaintext, kClassFormatting, 37},
    {"pre", kTagPre, kClassFormatting, 38},
    {"q", kTagQ, kClassContainer, 0},
    {"quote", kTagQuote, kClassContainer, 39},
    {"removed", kTagRemoved, kClassFormatting, 15},
    {"render", kTagRender, kClassEmpty, 0},
    {"s", kTagS, kClassFormatting, 16},
    {"samp", kTagSamp, kClassFormatting, 32},
    {"script", kTagScript, kClassContainer, 0},
    {"select", kTagSelect, kClassEmpty, 0},
    {"small", kTagSmall, kClassFormatting, 30},
    {"span", kTagSpan, kClassContainer, 0},
    {"strike", kTagStrike, kClassFormatting, 16},
    {"strong", kTagStrong, kClassFormatting, 13},
    {"style", kTagStyle, kClassContainer, 0},
    {"sub", kTagSub, kClassFormatting, 17},
    {"sup", kTagSup, kClassFormatting, 18},
    {"super", kTagSuper, kClassFormatting, 18},
    {"tab", kTagTab, kClassEmpty, 0},
    {"table", kTagTable, kClassImplied, 0},
    {"tbody", kTagTbody, kClassEmpty, 0},
    {"td", kTagTd, kClassImplied, 9},
    {"textarea", kTagTextarea, kClassEmpty, 0},
    {"text", kTagText, kClassContainer, 0},
    {"tfoot", kTagTfoot, kClassEmpty, 0},
    {"th", kTagTh, kClassImplied, 10},
    {"thead", kTagThead, kClassEmpty, 0},
    {"title", kTagTitle, kClassContainer, 0},
    {"tr", kTagTr, kClassImplied, 0},
    {"tt", kTagTt, kClassFormatting, 31},
    {"u", kTagU, kClassFormatting, 19},
    {"ul", kTagUl, kClassContainer, 0},
    {"var", kTagVar, kClassFormatting, 32},
    {"wbr", kTagWbr, kClassEmpty, 0},
    {"xmp", kTagXmp, kClassFormatting, 40},
};

// Ids count the names from 1 in ascending order, except pluginspage (115)
// and charset (116), added after the others so that no id moved.
constexpr NameCode kAttributeTable[kAttributeCount] = {
    {"action", kAttrAction},
    {"align", kAttrAlign},
    {"alink", kAttrAlink},
    {"alt", kAttrAlt},
    {"background", kAttrBackground},
    {"behavior", kAttrBehavior},
    {"bgcolor", kAttrBgcolor},
    {"bgproperties", kAttrBgproperties},
    {"border", kAttrBorder},
    {"cellpadding", kAttrCellpadding},
    {"cellspacing", kAttrCellspacing},
    {"char", kAttrChar},
    {"charoff", kAttrCharoff},
    {"charset", kAttrCharset},
    {"checked", kAttrChecked},
    {"checked size", kAttrCheckedSize},
    {"class", kAttrClass},
    {"classid", kAttrClassid},
    {"codebase", kAttrCodebase},
    {"codetype", kAttrCodetype},
    {"color", kAttrColor},
    {"cols", kAttrCols},
    {"colspan", kAttrColspan},
    {"compact", kAttrCompact},
    {"content", kAttrContent},
    {"continue", kAttrContinue},
    {"controls", kAttrControls},
    {"coords", kAttrCoords},
    {"data", kAttrData},
    {"declare", kAttrDeclare},
    {"dingbat", kAttrDingbat},
    {"dir", kAttrDir},
    {"direction", kAttrDirection},
    {"disabled", kAttrDisabled},
    {"dynsrc", kAttrDynsrc},
    {"enctype", kAttrEnctype},
    {"error", kAttrError},
    {"face", kAttrFace},
    {"float", kAttrFloat},
    {"forms", kAttrForms},
    {"frame", kAttrFrame},
    {"hash", kAttrHash},
    {"height", kAttrHeight},
    {"href", kAttrHref},
    {"hspace", kAttrHspace},
    {"http-equiv", kAttrHttpEquiv},
    {"id", kAttrId},
    {"idref", kAttrIdref},
    {"index", kAttrIndex},
    {"inherit", kAttrInherit},
    {"ismap", kAttrIsmap},
    {"key", kAttrKey},
    {"lang", kAttrLang},
    {"link", kAttrLink},
    {"loop", kAttrLoop},
    {"loopdelay", kAttrLoopdelay},
    {"lowsrc", kAttrLowsrc},
    {"marginheight", kAttrMarginheight},
    {"marginwidth", kAttrMarginwidth},
    {"max", kAttrMax},
    {"maxlength", kAttrMaxlength},
    {"method", kAttrMethod},
    {"methods", kAttrMethods},
    {"min", kAttrMin},
    {"multiple", kAttrMultiple},
    {"n", kAttrN},
    {"name", kAttrName},
    {"nofold", kAttrNofold},
    {"nohref", kAttrNohref},
    {"noresize", kAttrNoresize},
    {"noshade", kAttrNoshade},
    {"nowrap", kAttrNowrap},
    {"plain", kAttrPlain},
    {"pluginspage", kAttrPluginspage},
    {"rel", kAttrRel},
    {"rev", kAttrRev},
    {"rgb", kAttrRgb},
    {"role", kAttrRole},
    {"rows", kAttrRows},
    {"rowspan", kAttrRowspan},
    {"rules", kAttrRules},
    {"salt", kAttrSalt},
    {"scrollamount", kAttrScrollamount},
    {"scrolldelay", kAttrScrolldelay},
    {"scrolling", kAttrScrolling},
    {"seethru", kAttrSeethru},
    {"selected", kAttrSelected},
    {"selected value", kAttrSelectedValue},
    {"seqnum", kAttrSeqnum},
    {"several", kAttrSeveral},
    {"shape", kAttrShape},
    {"shapes", kAttrShapes},
    {"size", kAttrSize},
    {"skip", kAttrSkip},
    {"span", kAttrSpan},
    {"src", kAttrSrc},
    {"standby", kAttrStandby},
    {"start", kAttrStart},
    {"style", kAttrStyle},
    {"tag", kAttrTag},
    {"target", kAttrTarget},
    {"text", kAttrText},
    {"title", kAttrTitle},
    {"to", kAttrTo},
    {"type", kAttrType},
    {"units", kAttrUnits},
    {"url", kAttrUrl},
    {"urn", kAttrUrn},
    {"usemap", kAttrUsemap},
    {"valign", kAttrValign},
    {"value", kAttrValue},
    {"version", kAttrVersion},
    {"vlink", kAttrVlink},
    {"vspace", kAttrVspace},
    {"width", kAttrWidth},
    {"wrap", kAttrWrap},
};

// Case-sensitive names in ascending byte order; code point 0 marks names
// that are never replaced.
constexpr NameCode kEntityTable[kEntityCount] = {
    {"AElig", 0x00C6}, {"Aacute", 0x00C1}, {"Acirc", 0x00C2}, {"Aelig", 0x00C6},
    {"Agrave", 0x00C0}, {"Alpha", 0x0391}, {"Aring", 0x00C5}, {"Atilde", 0x00C3},
    {"Auml", 0x00C4}, {"Beta", 0x0392}, {"Ccedil", 0x00C7}, {"Chi", 0x03A7},
    {"Delta", 0x0394}, {"Dstrok", 0x00D0}, {"ETH", 0x00D0}, {"Eacute", 0x00C9},
    {"Ecirc", 0x00CA}, {"Egrave", 0x00C8}, {"Epsi", 0x0395}, {"Epsilon", 0x0395},
    {"Eta", 0x0397}, {"Euml", 0x00CB}, {"Gamma", 0x0393}, {"Iacute", 0x00CD},
    {"Icirc", 0x00CE}, {"Igrave", 0x00CC}, {"Iota", 0x0399}, {"Iuml", 0x00CF},
    {"Kappa", 0x039A}, {"Lambda", 0x039B}, {"Mu", 0x039C}, {"Ntilde", 0x00D1},
    {"Nu", 0x039D}, {"Oacute", 0x00D3}, {"Ocirc", 0x00D4}, {"Ograve", 0x00D2},
    {"Omega", 0x03A9}, {"Omicron", 0x039F}, {"Oslash", 0x00D8}, {"Otilde", 0x00D5},
    {"Ouml", 0x00D6}, {"Phi", 0x03A6}, {"Pi", 0x03A0}, {"Prime", 0x0022},
    {"Psi", 0x03A8}, {"Rho", 0x03A1}, {"Sigma", 0x03A3}, {"THORN", 0x00DE},
    {"Tau", 0x03A4}, {"Theta", 0x0398}, {"Uacute", 0x00DA}, {"Ucirc", 0x00DB},
    {"Ugrave", 0x00D9}, {"Upsi", 0x03A5}, {"Upsilon", 0x03A5}, {"Uuml", 0x00DC},
    {"Xi", 0x039E}, {"Yacute", 0x00DD}, {"Zeta", 0x0396}, {"aacute", 0x00E1},
    {"acirc", 0x00E2}, {"acute", 0x00B4}, {"aelig", 0x00E6}, {"agrave", 0x00E0},
    {"aleph", 0x2135}, {"alpha", 0x03B1}, {"amp", 0x0026}, {"and", 0x00B7},
    {"ang", 0x2220}, {"ap", 0x2245}, {"ape", 0x2245}, {"apos", 0x0027},
    {"aring", 0x00E5}, {"ast", 0x002A}, {"atilde", 0x00E3}, {"auml", 0x00E4},
    {"beta", 0x03B2}, {"breve", 0x02D8}, {"brkbar", 0x00A6}, {"brvbar", 0x00A6},
    {"bsol", 0x005C}, {"bull", 0x2022}, {"cap", 0x2229}, {"caron", 0x030C},
    {"ccedil", 0x00E7}, {"cdots", 0x2026}, {"cedil", 0x00B8}, {"cent", 0x00A2},
    {"chi", 0x03C7}, {"circ", 0x005E}, {"clubs", 0x2663}, {"colon", 0x003A},
    {"comma", 0x002C}, {"commat", 0x0040}, {"cong", 0x0000}, {"copy", 0x00A9},
    {"cos", 0x0000}, {"cosh", 0x0000}, {"cup", 0x222A}, {"curren", 0x00A4},
    {"dArr", 0x21D3}, {"darr", 0x2193}, {"dblac", 0x02DD}, {"ddots", 0x22F0},
    {"deg", 0x00B0}, {"dellip", 0x22F0}, {"delta", 0x03B4}, {"diams", 0x2666},
    {"die", 0x00A8}, {"divide", 0x00F7}, {"dollar", 0x0024}, {"dot", 0x0307},
    {"dotfill", 0x0000}, {"eacute", 0x00E9}, {"ecirc", 0x00EA}, {"egrave", 0x00E8},
    {"emdash", 0x2014}, {"empty", 0x2205}, {"emsp", 0x0020}, {"endash", 0x2013},
    {"ensp", 0x0020}, {"epsi", 0x03B5}, {"epsilon", 0x03B5}, {"equals", 0x003D},
    {"equiv", 0x2261}, {"eta", 0x03B7}, {"eth", 0x00F0}, {"euml", 0x00EB},
    {"excl", 0x0021}, {"exist", 0x2203}, {"fnof", 0x0192}, {"forall", 0x2200},
    {"frac12", 0x00BD}, {"frac14", 0x00BC}, {"frac18", 0x215B}, {"frac34", 0x00BE},
    {"frac38", 0x215C}, {"frac58", 0x215D}, {"frac78", 0x215E}, {"gamma", 0x03B3},
    {"ge", 0x2265}, {"grave", 0x0060}, {"gt", 0x003E}, {"hArr", 0x21D4},
    {"hairsp", 0x200A}, {"half", 0x00BD}, {"harr", 0x2194}, {"hearts", 0x2665},
    {"hellip", 0x2026}, {"hibar", 0x00AF}, {"horbar", 0x005F}, {"hyphen", 0x002D},
    {"iacute", 0x00ED}, {"icirc", 0x00EE}, {"iexcl", 0x00A1}, {"iff", 0x0000},
    {"igrave", 0x00EC}, {"image", 0x0069}, {"inf", 0x221E}, {"infin", 0x221E},
    {"int", 0x222B}, {"iota", 0x03B9}, {"iquest", 0x00BF}, {"isin", 0x2208},
    {"iuml", 0x00EF}, {"kappa", 0x03BA}, {"lArr", 0x21D0}, {"lambda", 0x03BB},
    {"lang", 0x003C}, {"laquo", 0x00AB}, {"larr", 0x2190}, {"lceil", 0x2308},
    {"lcub", 0x007B}, {"ldet", 0x007C}, {"ldots", 0x2026}, {"ldquo", 0x201C},
    {"le", 0x2264}, {"lfloor", 0x230A}, {"log", 0x0000}, {"lowbar", 0x0097},
    {"loz", 0x2662}, {"lpar", 0x0028}, {"lrm", 0x200E}, {"lsqb", 0x005B},
    {"lsquo", 0x2018}, {"lt", 0x003C}, {"macr", 0x00AF}, {"mdash", 0x2014},
    {"micro", 0x00B5}, {"middot", 0x00B7}, {"minus", 0x002D}, {"mu", 0x03BC},
    {"nabla", 0x2207}, {"nbsp", 0x00A0}, {"ndash", 0x2013}, {"ne", 0x2260},
    {"ni", 0x220B}, {"not", 0x00AC}, {"notin", 0x2209}, {"nsub", 0x2284},
    {"ntilde", 0x00F1}, {"nu", 0x03BD}, {"num", 0x0023}, {"oacute", 0x00F3},
    {"ocirc", 0x00F4}, {"ogon", 0x02DB}, {"ograve", 0x00F2}, {"ohm", 0x03A9},
    {"omega", 0x03C9}, {"omicron", 0x03BF}, {"oplus", 0x2295}, {"or", 0x002B},
    {"ordf", 0x00AA}, {"ordm", 0x00BA}, {"oslash", 0x00F8}, {"otilde", 0x00F5},
    {"otimes", 0x2297}, {"ouml", 0x00F6}, {"para", 0x00B6}, {"part", 0x2202},
    {"pd", 0x2202}, {"percnt", 0x0025}, {"period", 0x002E}, {"perp", 0x22A5},
    {"phi", 0x03C6}, {"phiv", 0x03D5}, {"pi", 0x03C0}, {"piv", 0x03D6},
    {"plus", 0x002B}, {"plusmn", 0x00B1}, {"pound", 0x00A3}, {"prime", 0x0027},
    {"prod", 0x220F}, {"prop", 0x007E}, {"psi", 0x03C8}, {"quad", 0x0020},
    {"quest", 0x003F}, {"quot", 0x0022}, {"rArr", 0x21D2}, {"radic", 0x221A},
    {"rang", 0x003E}, {"raquo", 0x00BB}, {"rarr", 0x2192}, {"rceil", 0x2309},
    {"rcub", 0x007D}, {"rdet", 0x007C}, {"rdquo", 0x201D}, {"real", 0x211C},
    {"reg", 0x00AE}, {"rfloor", 0x230B}, {"rho", 0x03C1}, {"ring", 0x00B0},
    {"rlm", 0x200F}, {"rpar", 0x0029}, {"rsqb", 0x005D}, {"rsquo", 0x2019},
    {"sdot", 0x00B7}, {"sect", 0x00A7}, {"semi", 0x003B}, {"shy", 0x00AD},
    {"sigma", 0x03C3}, {"sigmav", 0x03C2}, {"sim", 0x007E}, {"sin", 0x0000},
    {"sinh", 0x0000}, {"sol", 0x002F}, {"sp", 0x0020}, {"spades", 0x2660},
    {"sub", 0x2282}, {"sube", 0x2286}, {"sum", 0x2211}, {"sung", 0x266A},
    {"sup", 0x2283}, {"sup1", 0x00B9}, {"sup2", 0x00B2}, {"sup3", 0x00B3},
    {"supe", 0x2287}, {"szlig", 0x00DF}, {"tan", 0x0000}, {"tanh", 0x0000},
    {"tau", 0x03C4}, {"there4", 0x2234}, {"theta", 0x03B8}, {"thetav", 0x03D1},
    {"thinsp", 0x0020}, {"thorn", 0x00FE}, {"tilde", 0x007E}, {"times", 0x00D7},
    {"trade", 0x2122}, {"uArr", 0x21D1}, {"uacute", 0x00FA}, {"uarr", 0x2191},
    {"ucirc", 0x00FB}, {"ugrave", 0x00F9}, {"uml", 0x00A8}, {"upsi", 0x03C5},
    {"upsilon", 0x03C5}, {"uuml", 0x00FC}, {"varphi", 0x03D5}, {"varpi", 0x03D6},
    {"varrho", 0x0000}, {"vdots", 0x22EE}, {"vellip", 0x22EE}, {"vepsilon", 0x03AD},
    {"verbar", 0x00A6}, {"vsigma", 0x03C2}, {"vtheta", 0x03D1}, {"weierp", 0x2118},
    {"xi", 0x03BE}, {"yacute", 0x00FD}, {"yen", 0x00A5}, {"yuml", 0x00FF},
    {"zeta", 0x03B6}, {"zwj", 0x200D}, {"zwnj", 0x200C},
};

// Ascending in case-folded order.
constexpr NameCode kCharsetNameTable[kCharsetNameCount] = {
    {"8859_1", kCharsetIso8859_1}, {"8859_11", kCharsetThai}, {"8859_2", kCharsetIso8859_2},
    {"8859_3", kCharsetIso8859_3}, {"8859_4", kCharsetIso8859_4}, {"8859_5", kCharsetIso8859_5},
    {"8859_6", kCharsetIso8859_6}, {"8859_7", kCharsetIso8859_7}, {"8859_8", kCharsetIso8859_8},
    {"8859_9", kCharsetIso8859_9}, {"ASMO-708", kCharsetIso8859_6}, {"big5", kCharsetBig5},
    {"cn-big5", kCharsetBig5}, {"cp1250", kCharsetCp1250}, {"cp1251", kCharsetCp1251},
    {"cp1252", kCharsetCp1252}, {"cp1253", kCharsetCp1253}, {"csbig5", kCharsetBig5},
    {"cseuckr", kCharsetEucKr}, {"csgb2312", kCharsetGb2312}, {"csiso2022jp", kCharsetIso2022Jp},
    {"csiso2022jp2", kCharsetIso2022Jp}, {"csiso2022kr", kCharsetIso2022Kr},
    {"csiso58gb231280", kCharsetGb2312}, {"cskoi8r", kCharsetKoi8}, {"csshiftjis", kCharsetShiftJis},
    {"cyrillic", kCharsetCp1251}, {"DOS-874", kCharsetThai}, {"euc-jp", kCharsetEucJp},
    {"euc-kr", kCharsetEucKr}, {"gb2312", kCharsetGb2312}, {"gb_2312-80", kCharsetGb2312},
    {"iso-2022-jp", kCharsetIso2022Jp}, {"iso-2022-jp-2", kCharsetIso2022Jp},
    {"iso-2022-kr", kCharsetIso2022Kr}, {"iso-8859-1", kCharsetIso8859_1}, {"iso-8859-11", kCharsetThai},
    {"iso-8859-2", kCharsetIso8859_2}, {"iso-8859-3", kCharsetIso8859_3}, {"iso-8859-4", kCharsetIso8859_4},
    {"iso-8859-5", kCharsetIso8859_5}, {"iso-8859-6", kCharsetIso8859_6}, {"iso-8859-7", kCharsetIso8859_7},
    {"iso-8859-8", kCharsetIso8859_8}, {"iso-8859-9", kCharsetIso8859_9}, {"jis0208", kCharsetIso2022Jp},
    {"jis_x0201", kCharsetJisRoman}, {"jis_x0208-1983", kCharsetIso2022Jp},
    {"jis_x0212-1990", kCharsetIso2022Jp}, {"koi8", kCharsetKoi8}, {"koi8-r", kCharsetKoi8},
    {"kr2022", kCharsetIso2022Kr}, {"ks_c_5601-1987", kCharsetEucKr}, {"shift_jis", kCharsetShiftJis},
    {"sjis", kCharsetShiftJis}, {"TIS-620", kCharsetThai}, {"UNICODE-1-1-UTF-8", kCharsetUnicode},
    {"us-ascii", kCharsetUsAscii}, {"UTF-8", kCharsetUtf8}, {"windows-1250", kCharsetCp1250},
    {"windows-1251", kCharsetCp1251}, {"windows-1252", kCharsetCp1252}, {"windows-1253", kCharsetCp1253},
    {"windows-1254", kCharsetCp1254}, {"windows-1255", kCharsetCp1255}, {"windows-1256", kCharsetCp1256},
    {"windows-1257", kCharsetCp1257}, {"windows-874", kCharsetThai}, {"x-cp1250", kCharsetCp1250},
    {"x-cp1251", kCharsetCp1251}, {"x-cp1253", kCharsetCp1253}, {"x-euc-jp", kCharsetEucJp},
    {"x-gb2312-11", kCharsetGb2312}, {"x-jisx0208-11", kCharsetIso2022Jp}, {"x-mac-ce", kCharsetMacCe},
    {"x-mac-cyrillic", kCharsetCp1251}, {"x-mac-greek", kCharsetMacGreek}, {"x-mac-roman", kCharsetMacRoman},
    {"x-mac-turkish", kCharsetMacTurkish}, {"x-sjis", kCharsetShiftJis}, {"x-x-big5", kCharsetBig5},
    {"x0201", kCharsetJisRoman}, {"x0208", kCharsetIso2022Jp}, {"x0212", kCharsetIso2022Jp},
};

constexpr NameCode kUnitTable[kUnitCount] = {
    {"cm", kUnitCm},
    {"em", kUnitEm},
    {"en", kUnitEn},
    {"in", kUnitInch},
    {"mm", kUnitMm},
    {"pi", kUnitPica},
    {"pixels", kUnitPixel},
    {"px", kUnitPixel},
    {"relative", kUnitRelative},
};

namespace {

// ---- Compile-time checks of the tables ----

constexpr unsigned kAllClassBits =
    kClassContainer | kClassStructure | kClassEmpty | kClassImplied | kClassFormatting;

template <bool Fold, size_t N>
constexpr bool StrictlyAscending(const NameCode (&rows)[N]) {
  for (size_t i = 1; i < N; ++i) {
    if (CompareBytes<Fold>(rows[i - 1].name, rows[i].name) >= 0) return false;
  }
  return true;
}

constexpr bool TagRowsAtIds() {
  for (int i = 0; i < kTagCount; ++i) {
    if (kTagRows[i].id != i) return false;
  }
  return kTagRows[0].name[0] == 0 && kTagRows[0].cls == 0 && kTagRows[0].style == 0;
}

constexpr bool TagClassesSingleBit() {
  for (int i = 1; i < kTagCount; ++i) {
    unsigned c = kTagRows[i].cls;
    if (kTagRows[i].name[0] == 0) return false;
    if (c == 0 || (c & ~kAllClassBits) != 0 || (c & (c - 1)) != 0) return false;
  }
  return true;
}

constexpr bool TagStylesInRange() {
  for (int i = 0; i < kTagCount; ++i) {
    if (kTagRows[i].style >= kStyleCount) return false;  // rows of the built-in style table
  }
  return true;
}

constexpr bool AttributeIdsFollowRule() {
  unsigned next = 0;
  for (const NameCode &row : kAttributeTable) {
    if (CompareBytes<false>(row.name, "pluginspage") == 0) {
      if (row.code != kAttrPluginspage) return false;
    } else if (CompareBytes<false>(row.name, "charset") == 0) {
      if (row.code != kAttrCharset) return false;
    } else if (row.code != ++next) {
      return false;
    }
  }
  return next == kAttributeCount - 2;  // every row but the two out of order
}

constexpr int CountZeroEntities() {
  int n = 0;
  for (const NameCode &row : kEntityTable) n += row.code == 0;
  return n;
}

static_assert(sizeof(kTagRows) / sizeof(kTagRows[0]) == 125);
static_assert(sizeof(kAttributeTable) / sizeof(kAttributeTable[0]) == 116);
static_assert(sizeof(kEntityTable) / sizeof(kEntityTable[0]) == 315);
static_assert(sizeof(kUnitTable) / sizeof(kUnitTable[0]) == 9);
static_assert(sizeof(kCharsetNameTable) / sizeof(kCharsetNameTable[0]) == 84);
static_assert(TagRowsAtIds(), "tag rows must sit at their ids");
static_assert(TagClassesSingleBit(), "every named tag row carries exactly one class bit");
static_assert(TagStylesInRange());
static_assert(StrictlyAscending<true>(kAttributeTable));
static_assert(StrictlyAscending<false>(kEntityTable));
static_assert(StrictlyAscending<true>(kCharsetNameTable));
static_assert(StrictlyAscending<true>(kUnitTable));
static_assert(AttributeIdsFollowRule());
static_assert(CountZeroEntities() == 11);

// ---- Perfect hashes of the tag and attribute names ----

// The folded name and its length, packed into two words, are multiplied by
// an odd constant, and the top bits pick a slot. The constants were chosen so
// that every name of a table has a slot of its own (checked below), so a
// lookup is one slot and one comparison of the two words. Slots and names
// are small and dense, so a lookup touches few cache lines.
constexpr int kHashBits = 9;
constexpr unsigned kHashSlots = 1u << kHashBits;
constexpr uint64_t kTagHashMultiplier = 0x64d09f22979c2895u;
constexpr uint64_t kAttributeHashMultiplier = 0x4b6104f59bddd5a9u;
constexpr size_t kHashedNameMax = 15;  // bytes 0..14 of the two words; byte 15 holds the length
constexpr int kHashedRowsMax = 128;

constexpr uint8_t FoldByte(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 0x20) : c; }

// A name of at most kHashedNameMax bytes, folded, byte k at bits 8 * (k % 8)
// of word k / 8, zero after its end, its length in the top byte.
struct alignas(16) FoldedName {
  uint64_t w[2];
};

// ASCII A..Z of every byte of a word to lower case, all bytes at once: a byte
// is upper case when its low seven bits are at least "A" and not above "Z"
// and its top bit is clear. No sum carries into the next byte.
constexpr uint64_t FoldWord(uint64_t w) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  const uint64_t low = w & (0x7F * kOnes);
  const uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
  const uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
  const uint64_t upper = atLeastA & ~aboveZ & ~w & (0x80 * kOnes);
  return w | upper >> 2;  // 0x80 >> 2 is the case bit
}

// The words are built in registers, the bytes packed first and folded a word
// at a time.
constexpr FoldedName FoldName(const char *name, size_t len) {
  uint64_t lo = 0, hi = 0;
  const size_t inLo = len < 8 ? len : 8;
  for (size_t k = 0; k < inLo; ++k) lo |= uint64_t(uint8_t(name[k])) << (k * 8);
  for (size_t k = 8; k < len; ++k) hi |= uint64_t(uint8_t(name[k])) << ((k - 8) * 8);
  return FoldedName{{FoldWord(lo), FoldWord(hi) | uint64_t(len) << 56}};
}

// The slot: the two words of the folded name (its length among them) mixed
// by one multiplication.
constexpr unsigned HashSlot(const FoldedName &f, uint64_t multiplier) {
  return unsigned(((f.w[0] ^ f.w[1]) * multiplier) >> (64 - kHashBits));
}

constexpr size_t NameLength(const char *name) {
  size_t n = 0;
  while (name[n]) ++n;
  return n;
}

// The rows' folded names, and for each slot 1 + the position of the row
// whose name it holds (0 = none); the longest name, beyond which nothing is
// looked up.
struct NameSlots {
  FoldedName names[kHashedRowsMax];
  uint8_t row[kHashSlots];
  size_t longest;
  bool perfect;  // no two names share a slot, each fits
  bool lowered;  // no row name holds an upper-case letter
};

template <typename NameAt>
constexpr NameSlots MakeSlots(int first, int count, NameAt nameAt, uint64_t multiplier) {
  NameSlots t{};
  t.perfect = t.lowered = count <= kHashedRowsMax;
  for (int i = first; i < count && t.perfect; ++i) {
    const char *name = nameAt(i);
    const size_t len = NameLength(name);
    if (len == 0 || len > kHashedNameMax) {
      t.perfect = false;
      break;
    }
    for (size_t k = 0; k < len; ++k) t.lowered = t.lowered && FoldByte(uint8_t(name[k])) == uint8_t(name[k]);
    t.names[i] = FoldName(name, len);
    const unsigned slot = HashSlot(t.names[i], multiplier);
    if (t.row[slot] != 0) t.perfect = false;
    t.row[slot] = uint8_t(i + 1);
    if (len > t.longest) t.longest = len;
  }
  return t;
}

constexpr const char *TagRowName(int i) { return kTagRows[i].name; }
constexpr const char *AttributeRowName(int i) { return kAttributeTable[i].name; }

// Row 0 of the tags has no name and is never found.
constexpr NameSlots kTagSlots = MakeSlots(1, kTagCount, TagRowName, kTagHashMultiplier);
constexpr NameSlots kAttributeSlots =
    MakeSlots(0, kAttributeCount, AttributeRowName, kAttributeHashMultiplier);

// The row position of a folded name, or -1.
constexpr int FindFolded(const FoldedName &f, const NameSlots &t, uint64_t multiplier) {
  const unsigned row = t.row[HashSlot(f, multiplier)];
  if (row == 0) return -1;
  const FoldedName &want = t.names[row - 1];
  return f.w[0] == want.w[0] && f.w[1] == want.w[1] ? int(row - 1) : -1;
}

// The row position of the name (len bytes, no NUL among them), or -1.
constexpr int FindHashed(const char *name, size_t len, const NameSlots &t, uint64_t multiplier) {
  if (len == 0 || len > t.longest) return -1;
  return FindFolded(FoldName(name, len), t, multiplier);
}

// The same for a name from which 16 bytes can be read: two word loads, the
// bytes past len masked off, in place of the byte loop. The words hold byte
// k at bits 8 * (k % 8), as a little-endian load gives them.
static_assert(std::endian::native == std::endian::little);
static_assert(kHashedNameMax < 16);
inline int FindHashedWide(const char *name, size_t len, const NameSlots &t, uint64_t multiplier) {
  if (len == 0 || len > t.longest) return -1;
  uint64_t lo, hi;
  std::memcpy(&lo, name, 8);
  std::memcpy(&hi, name + 8, 8);
  if (len < 8) lo &= (uint64_t(1) << (len * 8)) - 1;
  hi = len > 8 ? FoldWord(hi & ((uint64_t(1) << ((len - 8) * 8)) - 1)) : 0;
  return FindFolded(FoldedName{{FoldWord(lo), hi | uint64_t(len) << 56}}, t, multiplier);
}

constexpr int FindTagRow(const char *name, size_t len) {
  return FindHashed(name, len, kTagSlots, kTagHashMultiplier);
}
constexpr int FindAttributeRow(const char *name, size_t len) {
  return FindHashed(name, len, kAttributeSlots, kAttributeHashMultiplier);
}

// Every row is found by its own name, in any case; the name with its last
// byte changed (to a neighbour, its other case, the byte with bit 7 set) or
// with a byte more is found only when it is another row's name. (The unit
// tests try every byte.)
template <typename NameAt, typename Hashed>
constexpr bool FoundExactly(int first, int count, NameAt nameAt, Hashed hashed) {
  for (int i = first; i < count; ++i) {
    const char *name = nameAt(i);
    const size_t len = NameLength(name);
    char upper[32] = {};
    char edited[33] = {};
    if (len + 1 >= sizeof upper) return false;
    for (size_t k = 0; k < len; ++k) {
      const uint8_t c = uint8_t(name[k]);
      upper[k] = char(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      edited[k] = name[k];
    }
    if (hashed(name, len) != i || hashed(upper, len) != i) return false;
    const uint8_t last = uint8_t(name[len - 1]);
    const uint8_t tries[] = {uint8_t(last - 1), uint8_t(last + 1), uint8_t(last ^ 0x20),
                             uint8_t(last | 0x80), 'a', '-'};
    for (const uint8_t c : tries) {
      edited[len - 1] = char(c);
      const int found = hashed(edited, len);
      const bool wrong = c == last ? found != i : found >= 0 && CompareBytes<true>(edited, nameAt(found)) != 0;
      if (wrong) return false;
      edited[len - 1] = char(last);
      edited[len] = char(c);
      const int longer = hashed(edited, len + 1);
      if (longer >= 0 && CompareBytes<true>(edited, nameAt(longer)) != 0) return false;
      edited[len] = 0;
    }
  }
  return true;
}

static_assert(kTagSlots.perfect && kTagSlots.lowered, "choose another tag hash multiplier");
static_assert(kAttributeSlots.perfect && kAttributeSlots.lowered, "choose another attribute hash multiplier");
static_assert(FoundExactly(1, kTagCount, TagRowName, FindTagRow));
static_assert(FoundExactly(0, kAttributeCount, AttributeRowName, FindAttributeRow));

}  // namespace

// ---- Lookups ----

const char *TagName(unsigned id) { return id < kTagCount ? kTagRows[id].name : ""; }

int CompareNoCase(const char *a, const char *b) { return CompareBytes<true>(a, b); }
int CompareExact(const char *a, const char *b) { return CompareBytes<false>(a, b); }

namespace {

template <bool Fold, size_t N>
uint16_t FindCode(const NameCode (&rows)[N], const char *name, uint16_t missing) {
  if (name == nullptr) return missing;
  int row = FindRow<Fold>(name, static_cast<int>(N),
                          [&rows](int i) { return rows[i].name; });
  return row < 0 ? missing : rows[row].code;
}

}  // namespace

uint8_t LookupTag(const char *name) {
  return name ? LookupTagName(name, NameLength(name)) : uint8_t{kTagNone};
}

uint8_t LookupTagName(const char *name, size_t len) {
  const int row = FindTagRow(name, len);
  return row < 0 ? uint8_t{kTagNone} : uint8_t(row);
}

uint16_t LookupAttribute(const char *name) {
  return name ? LookupAttributeName(name, NameLength(name)) : uint16_t{kAttrNone};
}

uint16_t LookupAttributeName(const char *name, size_t len) {
  const int row = FindAttributeRow(name, len);
  return row < 0 ? uint16_t{kAttrNone} : kAttributeTable[row].code;
}

uint8_t LookupTagNameWide(const char *name, size_t len) {
  const int row = FindHashedWide(name, len, kTagSlots, kTagHashMultiplier);
  return row < 0 ? uint8_t{kTagNone} : uint8_t(row);
}

namespace {

// The name-byte fold of LookupTagNameOfNameBytes maps "_" to 0x7F: a name
// with either is then found only if some tag name held one.
constexpr bool NoTagNameHoldsUnderscoreOrDel() {
  for (int i = 1; i < kTagCount; ++i)
    for (const char *p = kTagRows[i].name; *p; ++p)
      if (*p == '_' || *p == 0x7F) return false;
  return true;
}
static_assert(NoTagNameHoldsUnderscoreOrDel());

// The low k bytes of a word.
constexpr uint64_t kLowBytes[8] = {0,
                                   0xFFu,
                                   0xFFFFu,
                                   0xFFFFFFu,
                                   0xFFFFFFFFu,
                                   0xFFFFFFFFFFu,
                                   0xFFFFFFFFFFFFu,
                                   0xFFFFFFFFFFFFFFu};

// FoldWord for the bytes of tag names (letters, digits, ":", "-", "_"):
// letters have bit 6 and take bit 5 from it; digits, ":" and "-" have
// neither bit 6 nor anything to change; "_" becomes 0x7F.
constexpr uint64_t FoldNameBytes(uint64_t w) { return w | (w & 0x4040404040404040u) >> 1; }

// A name of 1 to 15 tag-name bytes (16 of them readable) as the table's
// folded words, its length in the top byte.
inline FoldedName FoldNameOfNameBytes(const char *name, size_t len) {
  static_assert(kHashedNameMax < 16);
  uint64_t lo, hi;
  std::memcpy(&lo, name, 8);
  std::memcpy(&hi, name + 8, 8);
  if (len < 8) lo &= kLowBytes[len];
  hi = len > 8 ? FoldNameBytes(hi & kLowBytes[len - 8]) : 0;
  return FoldedName{{FoldNameBytes(lo), hi | uint64_t(len) << 56}};
}

}  // namespace

uint8_t LookupTagNameOfNameBytes(const char *name, size_t len) {
  if (len == 0 || len > kTagSlots.longest) return kTagNone;
  const int row = FindFolded(FoldNameOfNameBytes(name, len), kTagSlots, kTagHashMultiplier);
  return row < 0 ? uint8_t{kTagNone} : uint8_t(row);
}

uint16_t LookupAttributeNameOfNameBytes(const char *name, size_t len) {
  if (len == 0 || len > kAttributeSlots.longest) return kAttrNone;
  const int row = FindFolded(FoldNameOfNameBytes(name, len), kAttributeSlots, kAttributeHashMultiplier);
  return row < 0 ? uint16_t{kAttrNone} : kAttributeTable[row].code;
}

uint16_t LookupAttributeNameWide(const char *name, size_t len) {
  const int row = FindHashedWide(name, len, kAttributeSlots, kAttributeHashMultiplier);
  return row < 0 ? uint16_t{kAttrNone} : kAttributeTable[row].code;
}
namespace {

// The rows of the entity table by the first byte of their names: those of
// byte b are [start[b], start[b + 1]). The table ascends byte by byte, so
// each byte's rows stand together, and a name is searched among them only.
struct FirstByteIndex {
  uint16_t start[257];
};

constexpr FirstByteIndex MakeEntityIndex() {
  FirstByteIndex x{};
  int row = 0;
  for (int b = 0; b < 256; ++b) {
    x.start[b] = uint16_t(row);
    while (row < kEntityCount && uint8_t(kEntityTable[row].name[0]) == b) ++row;
  }
  x.start[256] = uint16_t(row);
  return x;
}

constexpr FirstByteIndex kEntityIndex = MakeEntityIndex();
static_assert(kEntityIndex.start[256] == kEntityCount, "every entity row under its first byte");

}  // namespace

uint16_t LookupEntity(const char *name) {
  if (name == nullptr) return 0;
  const uint8_t first = uint8_t(name[0]);
  const int low = kEntityIndex.start[first];
  const int row = FindRow<false>(name, kEntityIndex.start[first + 1] - low,
                                 [low](int i) { return kEntityTable[low + i].name; });
  return row < 0 ? uint16_t{0} : kEntityTable[low + row].code;
}
uint16_t LookupCharset(const char *name) {
  return FindCode<true>(kCharsetNameTable, name, kCharsetUnicode);
}
uint16_t LookupUnit(const char *name) { return FindCode<true>(kUnitTable, name, kUnitNone); }

}  // namespace hf
