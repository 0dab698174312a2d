#pragma once
// The three questions the window asks before touching the system: each is shown while it is asked,
// and closing it, by either button, takes the question back.
#include <QObject>
#include <array>
#include <set>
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

// Which questions are asked: the window's state, raised by the menu commands and the unlock banner.
class Questions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isAsked(Question question) const { return asked_.count(question) != 0; }
    void setAsked(Question question, bool asked);

signals:
    void askedChanged(sorvana::ui::Question question);

private:
    std::set<Question> asked_;
};

// The alert closed: the question is taken back, and the action runs only when confirmed.
void answer(Question question, Questions& questions, Store& store, bool confirmed);

}  // namespace sorvana::ui
