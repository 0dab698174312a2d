#pragma once
// The three questions the window asks before touching the system: each is shown while its Store
// flag is set, and closing it, by either button, clears the flag.
#include <array>
#include <string>

namespace sorvana {
class Store;
}

namespace sorvana::ui {

enum class Question { resetAUCache, unlock, lock };
inline constexpr std::array<Question, 3> kQuestions = {Question::resetAUCache, Question::unlock,
                                                       Question::lock};

struct Confirmation {
    std::string title;
    std::string message;
    std::string confirm;
    std::string cancel;
    bool destructive = false;
};

Confirmation confirmationOf(Question question);  // in the current language
bool isAsked(Question question, const Store& store);
// The alert closed: the flag goes back to false, and the action runs only when confirmed.
void answer(Question question, Store& store, bool confirmed);

}  // namespace sorvana::ui
