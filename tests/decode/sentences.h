/*
 * Builds random sentences from fixed word lists and fixed patterns. sentence() hands over to the
 * pattern function of the language asked for, which draws a pattern number and then fills the
 * pattern through pick() and number(); text() strings several such sentences together. Both
 * languages draw from one generator, so the seed and the order of calls together settle what comes
 * out. A hash of each finished sentence is kept, which lets a caller ask how many were repeats.
 * The grammar rests on the lists: they hold words in the form their patterns need, and the code
 * inflects nothing.
 */
#pragma once
// Sentences for the speech that the recogniser must never take for a call:
// made up anew from word lists and sentence patterns of our own, in Russian
// and in English — radio traffic of a railway (stations, trains, tracks,
// repairs, times and numbers) mixed with everyday talk (weather, errands,
// family). Over hours of speech the same sentence rarely comes twice, and
// the numbers in them (train numbers, times, kilometres) are spoken as
// words by espeak-ng.
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zant::decode::test {

// Holds the generator and the memory of past sentences, so one object should serve a whole run: a
// second object with the same seed starts the same sequence again, and its repeat count starts
// from zero.
class SentenceMaker {
 public:
  // Explicit, so that a plain number is not turned into a maker by accident. The same seed with
  // the same calls in the same order gives the same sentences again within one build.
  explicit SentenceMaker(std::uint32_t seed) : rng_(seed) {}

  // One sentence, with its closing mark.
  std::string sentence(bool russian) {
    // The two languages share rng_, so asking for a Russian sentence also moves on what the next
    // English one will be.
    std::string s = russian ? russianSentence() : englishSentence();
    // insert() reports false in .second when the hash is already there, which marks a repeat. Only
    // the hash is stored, so a long run costs one number per new sentence instead of its text; two
    // sentences count as the same when their hashes are equal.
    if (!seen_.insert(std::hash<std::string>{}(s)).second) ++repeated_;
    // Counted whether new or repeated, so made_ is the total against which repeated_ is to be
    // read.
    ++made_;
    return s;
  }
  // `count` sentences in one language, separated by spaces.
  std::string text(bool russian, int count) {
    // Goes through sentence() for each part, so these sentences enter the repeat count too. A
    // count of zero or less returns an empty string and draws nothing.
    std::string out;
    for (int i = 0; i < count; ++i) {
      // The space goes before every sentence but the first, so the text neither begins nor ends
      // with one.
      if (i > 0) out += ' ';
      out += sentence(russian);
    }
    return out;
  }
  // Sentences made so far, and how many of them had come before.
  long made() const { return made_; }
  long repeated() const { return repeated_; }

 private:
  using Words = std::span<const std::string_view>;

  // Each word is equally likely. Both bounds of the distribution are inclusive, hence size - 1;
  // the list must not be empty, since 0 - 1 would wrap to the largest std::size_t. The result is a
  // std::string, not a view, so that the patterns can join it to literals with +.
  std::string pick(Words w) {
    return std::string(w[std::uniform_int_distribution<std::size_t>(0, w.size() - 1)(rng_)]);
  }
  // Both ends are included: number(0, 11) can give 0 and 11 and everything between. lo must not
  // exceed hi, as the distribution requires.
  int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // Draws 1 to 100, so chance(30) holds for 1 to 30, that is 30 times in 100; 0 would never hold
  // and 100 always would.
  bool chance(int percent) { return number(1, 100) <= percent; }
  // Raises the first letter only and works on its own copy, so the word lists stay in lower case
  // and can also be used in mid-sentence. The caller must say which language it is, as the two are
  // encoded differently.
  static std::string capital(std::string s, bool russian) {
    // The code below reads s[0] as a letter, so an empty string has to leave here.
    if (s.empty()) return s;
    if (!russian) {
      // Only a to z are moved, so a name such as "Nick" passes unchanged.
      if (s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
      return s;
    }
    // The first Cyrillic letter in UTF-8: а..п (D0 B0..BF) to А..П (D0 90..9F),
    // р..я (D1 80..8F) to Р..Я (D0 A0..AF), ё (D1 91) to Ё (D0 81).
    const auto b0 = std::uint8_t(s[0]), b1 = std::uint8_t(s.size() > 1 ? s[1] : 0);
    // In this range the capital has the same lead byte and a second byte 0x20 lower: д (D0 B4)
    // becomes Д (D0 94). A word that already starts with a capital, such as "Коля" (D0 9A), lies
    // outside the range and stays as it is.
    if (b0 == 0xD0 && b1 >= 0xB0 && b1 <= 0xBF) s[1] = char(b1 - 0x20);
    // Here the lead byte changes as well, and the second goes up: с (D1 81) becomes С (D0 A1). The
    // tests read the copies b0 and b1, so writing to s does not disturb the test that follows.
    // Small and capital letters both take two bytes, so the length never changes.
    if (b0 == 0xD1 && b1 >= 0x80 && b1 <= 0x8F) s[0] = char(0xD0), s[1] = char(b1 + 0x20);
    // ё stands outside the alphabet's run of codes and fits neither rule above, so it needs one of
    // its own; without it a sentence could start with a small letter.
    if (b0 == 0xD1 && b1 == 0x91) s[0] = char(0xD0), s[1] = char(0x81);
    return s;
  }

  // Russian: subjects in the nominative singular (so every verb agrees in
  // the third person), objects in the accusative, places with their
  // preposition.
  static constexpr std::string_view kRuSubjects[] = {"машинист",
                                                     "дежурный по станции",
                                                     "поездной диспетчер",
                                                     "помощник машиниста",
                                                     "ремонтная бригада",
                                                     "начальник поезда",
                                                     "путевой обходчик",
                                                     "проводник",
                                                     "составитель поездов",
                                                     "мастер участка",
                                                     "электромеханик",
                                                     "старший осмотрщик",
                                                     "наш сосед",
                                                     "мой старший брат",
                                                     "учительница",
                                                     "водитель автобуса",
                                                     "участковый врач",
                                                     "почтальон",
                                                     "бабушка",
                                                     "продавщица",
                                                     "молодой инженер",
                                                     "студент",
                                                     "сторож",
                                                     "кладовщик",
                                                     "сварщик",
                                                     "бригадир",
                                                     "фельдшер",
                                                     "тётя Валя",
                                                     "дедушка",
                                                     "новый стажёр"};
  // Present tense, third person singular, for what is going on now; ruClause() sets these between
  // a subject and an object. A new verb must take a plain accusative object, because any object
  // may follow it.
  static constexpr std::string_view kRuVerbsNow[] = {
      "проверяет",  "осматривает", "принимает", "готовит",     "ждёт",        "ищет",       "закрывает",
      "открывает",  "везёт",       "несёт",     "чинит",       "ремонтирует", "считает",    "записывает",
      "отправляет", "получает",    "моет",      "красит",      "грузит",      "разгружает", "передаёт",
      "меняет",     "сторожит",    "убирает",   "упаковывает", "охраняет",    "разбирает",  "собирает"};
  // Perfective verbs in the future, for the patterns with a time, a question or a consequence.
  // They have no gender, unlike the past tense, so "бабушка" and "сторож" can share them.
  static constexpr std::string_view kRuVerbsLater[] = {
      "проверит",      "осмотрит",    "примет",   "подготовит", "закроет",  "откроет", "починит",
      "отремонтирует", "запишет",     "отправит", "получит",    "передаст", "заменит", "погрузит",
      "разгрузит",     "найдёт",      "привезёт", "уберёт",     "покрасит", "соберёт", "разберёт",
      "упакует",       "пересчитает", "доставит", "отвезёт",    "принесёт"};
  // Each entry must stand after any verb of the lists above, and after the orders below, without a
  // preposition.
  static constexpr std::string_view kRuObjects[] = {
      "тормоза",      "документы",      "вагоны",        "входной сигнал", "стрелку",
      "радиостанцию", "журнал осмотра", "груз",          "запасные части", "платформу",
      "контейнер",    "тепловоз",       "колёсные пары", "фонарь",         "ключи от склада",
      "билеты",       "посылку",        "письма",        "свежий хлеб",    "молоко",
      "дрова",        "окна",           "двери",         "крышу",          "забор",
      "машину",       "трактор",        "насос",         "кабель",         "провода",
      "генератор",    "аккумулятор",    "лестницу",      "ящики",          "мешки с цементом",
      "рельсы",       "шпалы",          "ограждение",    "кухонный стол",  "старый велосипед",
      "калитку",      "инструмент",     "пломбы",        "накладные",      "расписание",
      "аптечку",      "огнетушитель",   "картошку",      "уголь",          "песок"};
  // These close a sentence or come before a comma, so they carry no mark of their own.
  static constexpr std::string_view kRuPlaces[] = {"на втором пути",
                                                   "у моста",
                                                   "в депо",
                                                   "на станции",
                                                   "за переездом",
                                                   "около вокзала",
                                                   "на запасном пути",
                                                   "в парке отправления",
                                                   "на перегоне",
                                                   "у семафора",
                                                   "возле склада",
                                                   "в мастерской",
                                                   "на платформе",
                                                   "у водонапорной башни",
                                                   "за лесом",
                                                   "в посёлке",
                                                   "на окраине города",
                                                   "в гараже",
                                                   "во дворе",
                                                   "на рынке",
                                                   "у школы",
                                                   "в поле",
                                                   "на берегу реки",
                                                   "в тоннеле",
                                                   "на горке",
                                                   "у светофора",
                                                   "на сортировочной станции",
                                                   "в конторе",
                                                   "у переезда",
                                                   "на складе",
                                                   "в вагоне-ресторане",
                                                   "на стоянке"};
  // Used at the head of a sentence, where capital() raises the first letter, and at the end of a
  // repeated order, so entries are kept in lower case. They must make sense with a future verb.
  static constexpr std::string_view kRuTimes[] = {
      "завтра утром",  "сегодня вечером",    "через полчаса", "после обеда",         "в понедельник",
      "к концу смены", "ровно в полдень",    "ночью",         "на следующей неделе", "сразу после прибытия",
      "в четверг",     "перед отправлением", "до темноты",    "через пять минут",    "в субботу",
      "послезавтра",   "с утра пораньше",    "после дождя"};
  // Each has to stand directly before a subject and a future verb: "Когда сварщик починит забор?"
  static constexpr std::string_view kRuQuestions[] = {"когда", "почему",     "где",          "как скоро",
                                                      "зачем", "во сколько", "каким образом"};
  // The person called, followed by a comma. Common nouns are in lower case and raised by
  // capital(); names already have their capital.
  static constexpr std::string_view kRuAddresses[] = {
      "дежурный", "машинист",      "диспетчер",       "товарищ мастер", "бригада",  "пятый",  "второй", "сменщик",
      "Коля",     "Анна Петровна", "Сергей Иванович", "оператор",       "Петрович", "Наташа", "ребята", "Михаил"};
  // Imperatives in the plural or polite form, which suits one person and a group alike, so any
  // address can go with any order.
  static constexpr std::string_view kRuOrders[] = {"примите",      "проверьте", "осмотрите",   "закройте", "откройте",
                                                   "передайте",    "отправьте", "подготовьте", "запишите", "найдите",
                                                   "замените",     "погрузите", "привезите",   "почините", "уберите",
                                                   "пересчитайте", "доставьте", "принесите"};
  // All singular, to agree with "прибывает" and "отправляется"; a number follows directly after
  // "номер".
  static constexpr std::string_view kRuTrains[] = {"поезд",         "грузовой поезд", "пассажирский поезд",
                                                   "электропоезд",  "скорый поезд",   "маневровый тепловоз",
                                                   "рабочий поезд", "дрезина"};
  // The form that goes with "на ... путь", without the preposition, which the pattern supplies.
  static constexpr std::string_view kRuTrackTo[] = {"первый", "второй", "третий",  "четвёртый",
                                                    "пятый",  "шестой", "седьмой", "восьмой"};
  // The genitive for "... пути". The preposition is part of the entry because it varies: "со
  // второго", but "с третьего".
  static constexpr std::string_view kRuTrackFrom[] = {"с первого", "со второго", "с третьего", "с четвёртого",
                                                      "с пятого",  "с шестого",  "с седьмого", "с восьмого"};
  // Whole clauses with their own verb, so gender and number are settled here: "лопнул рельс",
  // "гуляют дети". They follow the kilometre in mid-sentence and stay in lower case.
  static constexpr std::string_view kRuTroubles[] = {
      "лопнул рельс",         "упало дерево",      "оборван провод",    "застряла машина",
      "размыло насыпь",       "горит сухая трава", "не горит светофор", "на путях пасутся коровы",
      "лежит большой камень", "сломан шлагбаум",   "замёрзла стрелка",  "гуляют дети"};
  // Whole clauses again, placed after "На улице" and before a comma.
  static constexpr std::string_view kRuWeather[] = {
      "идёт дождь",    "метёт метель",     "стоит жара",     "дует сильный ветер", "опустился густой туман",
      "светит солнце", "резко похолодало", "очень скользко", "начался град",       "пошёл мокрый снег"};
  // The patterns write the comma before these words, so an entry must not bring one.
  static constexpr std::string_view kRuJoins[] = {"поэтому", "а потом",        "но",     "и", "хотя",
                                                  "зато",    "а тем временем", "так что"};
  // Complete utterances with capital and closing mark, which is why the clause after them is
  // capitalised as a new sentence.
  static constexpr std::string_view kRuCalls[] = {"Внимание!",  "Алло!",    "Приём.",  "Слушаю.",    "Понял вас.",
                                                  "Так точно.", "Спасибо.", "Хорошо.", "Минуточку.", "Говорите."};

  // The core shared by several patterns: lower case, no place and no closing mark, so that it can
  // open a sentence through capital() or follow a joining word.
  std::string ruClause() { return pick(kRuSubjects) + " " + pick(kRuVerbsNow) + " " + pick(kRuObjects); }

  // Twelve patterns, equally likely: 0 to 10 have their own case and 11 falls to default. A
  // pattern added here needs a higher upper bound in number() as well, or it is never drawn.
  std::string russianSentence() {
    switch (number(0, 11)) {
      case 0:
        return capital(ruClause(), true) + " " + pick(kRuPlaces) + ".";
      case 1:
        // About three orders in ten end in the hurried form; the mark belongs to both endings, so
        // none is added after them.
        return capital(pick(kRuAddresses), true) + ", " + pick(kRuOrders) + " " + pick(kRuObjects) + " " +
               pick(kRuPlaces) + (chance(30) ? ", и побыстрее!" : ".");
      case 2:
        return capital(pick(kRuTimes), true) + " " + pick(kRuSubjects) + " " + pick(kRuVerbsLater) + " " +
               pick(kRuObjects) + ".";
      case 3:
        return capital(pick(kRuQuestions), true) + " " + pick(kRuSubjects) + " " + pick(kRuVerbsLater) + " " +
               pick(kRuObjects) + "?";
      case 4:
        // The ranges keep the fixed endings right. Every hour from 5 to 20 takes "часов", where 21
        // would need "час" and 22 "часа"; the minutes run from 10 to 55 in fives, and all of those
        // take "минут".
        return capital(pick(kRuTrains), true) + " номер " + std::to_string(number(1, 9999)) + " прибывает на " +
               pick(kRuTrackTo) + " путь в " + std::to_string(number(5, 20)) + " часов " +
               std::to_string(5 * number(2, 11)) + " минут.";
      case 5:
        // The delay is 5 to 45 minutes in steps of five, so "минут" fits each value, as it would
        // not fit 1 or 2.
        return capital(pick(kRuTrains), true) + " номер " + std::to_string(number(1, 9999)) + " отправляется " +
               pick(kRuTrackFrom) + " пути с опозданием на " + std::to_string(5 * number(1, 9)) + " минут.";
      case 6:
        // The template opens with its own capital, so nothing goes through capital(): "На 347
        // километре упало дерево, туда уже едет сварщик."
        return "На " + std::to_string(number(1, 999)) + " километре " + pick(kRuTroubles) + ", туда уже едет " +
               pick(kRuSubjects) + ".";
      case 7:
        return "На улице " + pick(kRuWeather) + ", " + pick(kRuJoins) + " " + ruClause() + ".";
      case 8:
        // Two clauses drawn apart, so subject, verb or object may come twice; only the first is
        // capitalised, and the place closes the whole.
        return capital(ruClause(), true) + ", " + pick(kRuJoins) + " " + ruClause() + " " + pick(kRuPlaces) + ".";
      case 9:
        return pick(kRuCalls) + " " + capital(ruClause(), true) + ".";
      case 10:
        // After the colon the order goes on in lower case, so its first word is used as the list
        // has it.
        return "Повторяю: " + pick(kRuOrders) + " " + pick(kRuObjects) + " " + pick(kRuPlaces) + ", " + pick(kRuTimes) +
               ".";
      default:
        // The limit is 10 to 120 in steps of five; numbers ending in 0 or 5 all take "километров".
        return "Скорость не более " + std::to_string(5 * number(2, 24)) + " километров в час " + pick(kRuPlaces) +
               ", " + pick(kRuJoins) + " " + pick(kRuSubjects) + " " + pick(kRuVerbsLater) + " " + pick(kRuObjects) +
               ".";
    }
  }

  // English: the same kinds of sentence; each verb as it goes after "he"
  // and after "will".
  struct Verb {
    // Both forms are written out because they cannot be had by cutting off an s: "carries" and
    // "carry", "takes apart" and "take apart".
    std::string_view now, base;
  };
  // Singular subjects only, so that they agree with the -s form of the verb; articles are part of
  // the entry, since "grandfather" and "my sister" take none.
  static constexpr std::string_view kEnSubjects[] = {
      "the driver",         "the dispatcher",     "the signalman",      "the crew",        "the conductor",
      "the track walker",   "my neighbour",       "the old farmer",     "our teacher",     "the bus driver",
      "the doctor",         "the postman",        "the young engineer", "a student",       "the station master",
      "the mechanic",       "the shop assistant", "my sister",          "the foreman",     "the guard",
      "the night watchman", "the welder",         "the storekeeper",    "the new trainee", "grandfather",
      "the nurse",          "the shunter",        "the inspector"};
  // Each pair is one verb, so a single row serves every tense the patterns use. All must take a
  // direct object straight after them, including the two-word ones.
  static constexpr Verb kEnVerbs[] = {{"checks", "check"},
                                      {"inspects", "inspect"},
                                      {"repairs", "repair"},
                                      {"carries", "carry"},
                                      {"loads", "load"},
                                      {"unloads", "unload"},
                                      {"paints", "paint"},
                                      {"cleans", "clean"},
                                      {"counts", "count"},
                                      {"records", "record"},
                                      {"sends", "send"},
                                      {"receives", "receive"},
                                      {"replaces", "replace"},
                                      {"opens", "open"},
                                      {"closes", "close"},
                                      {"moves", "move"},
                                      {"fixes", "fix"},
                                      {"delivers", "deliver"},
                                      {"collects", "collect"},
                                      {"orders", "order"},
                                      {"washes", "wash"},
                                      {"guards", "guard"},
                                      {"packs", "pack"},
                                      {"sorts", "sort"},
                                      {"takes apart", "take apart"},
                                      {"puts together", "put together"},
                                      {"brings", "bring"},
                                      {"finds", "find"}};
  // Articles are included here too, because "fresh bread" has none.
  static constexpr std::string_view kEnObjects[] = {
      "the brakes",        "the documents",    "the wagons",     "the home signal",   "the points",
      "the radio set",     "the log book",     "the cargo",      "the spare parts",   "the platform",
      "the container",     "the locomotive",   "the wheel sets", "the lantern",       "the keys to the store",
      "the tickets",       "the parcel",       "the letters",    "fresh bread",       "the milk",
      "the firewood",      "the windows",      "the doors",      "the roof",          "the fence",
      "the truck",         "the tractor",      "the pump",       "the cable",         "the wires",
      "the generator",     "the battery",      "the ladder",     "the boxes",         "the bags of cement",
      "the rails",         "the sleepers",     "the barrier",    "the kitchen table", "the old bicycle",
      "the garden gate",   "the tools",        "the seals",      "the waybills",      "the timetable",
      "the first aid kit", "the extinguisher", "the potatoes",   "the coal",          "the sand"};
  static constexpr std::string_view kEnPlaces[] = {
      "on track two",       "near the bridge",       "at the depot",
      "at the station",     "beyond the crossing",   "by the main entrance",
      "on the siding",      "in the yard",           "between the stations",
      "at the home signal", "behind the warehouse",  "in the workshop",
      "on the platform",    "by the water tower",    "past the forest",
      "in the village",     "on the edge of town",   "in the garage",
      "in the back yard",   "at the market",         "near the school",
      "in the field",       "on the river bank",     "inside the tunnel",
      "on the hump",        "at the traffic lights", "in the marshalling yard",
      "in the office",      "at the level crossing", "in the store",
      "in the dining car",  "in the car park"};
  // These must suit both "will" at the head of a sentence and an order at its end.
  static constexpr std::string_view kEnTimes[] = {"tomorrow morning",
                                                  "this evening",
                                                  "in half an hour",
                                                  "after lunch",
                                                  "on Monday",
                                                  "by the end of the shift",
                                                  "at noon sharp",
                                                  "tonight",
                                                  "next week",
                                                  "right after arrival",
                                                  "on Thursday",
                                                  "before departure",
                                                  "before dark",
                                                  "in five minutes",
                                                  "on Saturday",
                                                  "the day after tomorrow",
                                                  "first thing in the morning",
                                                  "after the rain"};
  // Each must be able to stand directly before "will".
  static constexpr std::string_view kEnQuestions[] = {"when", "why", "where", "how soon", "at what time", "how"};
  static constexpr std::string_view kEnAddresses[] = {
      "control", "driver", "dispatcher",  "foreman",  "crew", "unit five", "unit two", "relief",
      "Nick",    "Anna",   "mister Grey", "operator", "Pete", "Sarah",     "lads",     "Michael"};
  // Written to be followed by "number" and figures. The verb after it is singular, so the entries
  // are too.
  static constexpr std::string_view kEnTrains[] = {
      "train",       "the freight train",   "the passenger train", "the commuter train",
      "the express", "the shunting engine", "the works train",     "the trolley"};
  // Complete clauses, each with a verb that agrees with its own subject; ", and" follows them, so
  // they carry no closing mark.
  static constexpr std::string_view kEnTroubles[] = {"a rail is broken",
                                                     "a tree has fallen across the line",
                                                     "the contact wire is down",
                                                     "a car is stuck on the crossing",
                                                     "the embankment is washed out",
                                                     "the dry grass is on fire",
                                                     "the signal is dark",
                                                     "cows are grazing on the track",
                                                     "a big stone lies on the rail",
                                                     "the barrier is broken",
                                                     "the points are frozen",
                                                     "children are playing by the line"};
  static constexpr std::string_view kEnWeather[] = {"it is raining",
                                                    "a blizzard is blowing",
                                                    "it is very hot",
                                                    "a strong wind is blowing",
                                                    "a thick fog has come down",
                                                    "the sun is shining",
                                                    "it has turned cold",
                                                    "the road is icy",
                                                    "hail has started",
                                                    "wet snow is falling"};
  // As in Russian, the comma before the word comes from the pattern.
  static constexpr std::string_view kEnJoins[] = {"so",       "and then", "but",       "and",
                                                  "although", "while",    "meanwhile", "because"};
  static constexpr std::string_view kEnCalls[] = {"Attention!",     "Hello?",      "Over.",   "I copy.",
                                                  "Roger that.",    "Understood.", "Thanks.", "All right.",
                                                  "Just a moment.", "Go ahead."};

  // The English counterpart of ruClause(), in lower case and without a mark.
  std::string enClause() {
    // pick() takes lists of plain words, and kEnVerbs holds pairs, so the row is drawn here by
    // index. std::size follows the table when rows are added; the - 1 is needed because number()
    // includes its upper bound.
    return pick(kEnSubjects) + " " + std::string(kEnVerbs[number(0, int(std::size(kEnVerbs)) - 1)].now) + " " +
           pick(kEnObjects);
  }
  // Draws a verb of its own in the bare form, which serves both after "will" and as an order:
  // "Driver, check the brakes at the depot."
  std::string enBase() { return std::string(kEnVerbs[number(0, int(std::size(kEnVerbs)) - 1)].base); }

  // Follows the Russian patterns case by case, so both languages give the same mix of traffic and
  // everyday talk; a change to one switch should be matched in the other.
  std::string englishSentence() {
    switch (number(0, 11)) {
      case 0:
        return capital(enClause(), false) + " " + pick(kEnPlaces) + ".";
      case 1:
        return capital(pick(kEnAddresses), false) + ", " + enBase() + " " + pick(kEnObjects) + " " + pick(kEnPlaces) +
               (chance(30) ? ", and be quick about it!" : ".");
      case 2:
        return capital(pick(kEnTimes), false) + " " + pick(kEnSubjects) + " will " + enBase() + " " + pick(kEnObjects) +
               ".";
      case 3:
        // "will" comes before the subject to form the question: "When will the nurse open the
        // windows?"
        return capital(pick(kEnQuestions), false) + " will " + pick(kEnSubjects) + " " + enBase() + " " +
               pick(kEnObjects) + "?";
      case 4:
        // Hour and minutes are bare figures, as in "at 14 35". The minutes start at 10, so there
        // is always a two-digit figure after the hour.
        return capital(pick(kEnTrains), false) + " number " + std::to_string(number(1, 9999)) + " arrives on track " +
               std::to_string(number(1, 8)) + " at " + std::to_string(number(5, 20)) + " " +
               std::to_string(5 * number(2, 11)) + ".";
      case 5:
        // The track is a plain number from 1 to 8, where Russian needs a list of inflected words.
        return capital(pick(kEnTrains), false) + " number " + std::to_string(number(1, 9999)) + " leaves track " +
               std::to_string(number(1, 8)) + " " + std::to_string(5 * number(1, 9)) + " minutes late.";
      case 6:
        return "At kilometre " + std::to_string(number(1, 999)) + " " + pick(kEnTroubles) + ", and " +
               pick(kEnSubjects) + " is on the way.";
      case 7:
        return "Out here " + pick(kEnWeather) + ", " + pick(kEnJoins) + " " + enClause() + ".";
      case 8:
        return capital(enClause(), false) + ", " + pick(kEnJoins) + " " + enClause() + " " + pick(kEnPlaces) + ".";
      case 9:
        return pick(kEnCalls) + " " + capital(enClause(), false) + ".";
      case 10:
        return "I say again: " + enBase() + " " + pick(kEnObjects) + " " + pick(kEnPlaces) + ", " + pick(kEnTimes) +
               ".";
      default:
        // The same 10 to 120 as in Russian, always plural, so "kilometres" needs no singular.
        return "No more than " + std::to_string(5 * number(2, 24)) + " kilometres an hour " + pick(kEnPlaces) + ", " +
               pick(kEnJoins) + " " + pick(kEnSubjects) + " will " + enBase() + " " + pick(kEnObjects) + ".";
    }
  }

  // Every draw moves this on, so one more pick() in a pattern changes all later sentences of a
  // seed. C++ leaves open the order in which the operands of + are evaluated, so a seed promises
  // the same text from one build, not across compilers.
  std::mt19937 rng_;
  // Hashes of the sentences made, to count the ones that come again.
  std::unordered_set<std::size_t> seen_;
  // Each sentence either adds a hash to seen_ or raises repeated_, so made_ equals seen_.size() +
  // repeated_ after every call of sentence().
  long made_ = 0, repeated_ = 0;
};

}  // namespace zant::decode::test
