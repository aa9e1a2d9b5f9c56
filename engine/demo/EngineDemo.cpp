// A headless tour of the engine core: a logon-like scene with a button and a card, scheduler ticks, a
// tap that fades over to a hall-like scene, then an exit request. Engine time is stepped at 60 frames a
// second without waiting on the wall clock; every event prints one line.

#include "engine/Actions.h"
#include "engine/Clock.h"
#include "engine/Director.h"
#include "engine/Ease.h"
#include "engine/EventDispatcher.h"
#include "engine/Scene.h"
#include "engine/Transition.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace engine;

void say(const std::string& what) {
    std::printf("[%6.3f s] %s\n", Clock::instance().engineSeconds(), what.c_str());
    std::fflush(stdout);
}

void traceLifeCycle(const std::shared_ptr<Node>& node) {
    // The handler keeps a copy of the name instead of the node, so the node does not end up owning
    // itself through its own handler.
    const std::string name = node->getName();
    node->setOnNodeEvent([name](NodeEvent e) { say(name + " " + nodeEventName(e)); });
}

std::shared_ptr<Scene> makeHall() {
    auto hall = Scene::create();
    hall->setName("hall");
    // The banner's colour starts with alpha 0; the fade below brings it in.
    auto banner = LayerColor::create({40, 120, 40, 0}, 600, 100);
    banner->setName("banner");
    banner->setPosition(367, 600);
    hall->addChild(banner);
    hall->setOnNodeEvent([banner](NodeEvent e) {
        say(std::string("hall ") + nodeEventName(e));
        // The fade waits for this event instead of starting as soon as the hall is entered, so it
        // follows the one-second transition.
        if (e == NodeEvent::EnterTransitionFinish) {
            banner->runAction(Sequence::create(FadeIn::create(0.5), CallFunc::create([banner] {
                                                   say("banner shown, opacity " +
                                                       std::to_string(banner->getOpacity()));
                                                   // This ends the main loop, which checks
                                                   // isEndRequested before each step.
                                                   Director::getInstance().end(0);
                                               })));
        }
    });
    return hall;
}

} // namespace

int main() {
    // Comes before anything is printed, because say stamps each line with engine time.
    Clock::instance().reset();
    Director& director = Director::getInstance();
    director.setExitHandler([](int code) { say("exit requested with code " + std::to_string(code)); });

    auto logon = Scene::create();
    logon->setName("logon");
    traceLifeCycle(logon);

    auto button = LayerColor::create({200, 60, 60, 255}, 240, 80);
    button->setName("button");
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(667, 200);
    logon->addChild(button, 1);

    auto card = LayerColor::create({255, 255, 255, 255}, 80, 120);
    card->setName("card");
    card->setAnchorPoint({0.5f, 0.5f});
    // Starts left of the scene at the height it will keep, so the move to (667, 450) is purely
    // horizontal.
    card->setPosition(-100, 450);
    card->setScale(0.7f);
    logon->addChild(card);

    director.runWithScene(logon);

    // The card slides in, then pops to full size under an elastic ease.
    card->runAction(Sequence::create(
        EaseSineOut::create(MoveTo::create(0.5, {667, 450})), CallFunc::create([card] {
            say("card arrived at x " + std::to_string(static_cast<int>(card->getPositionX())));
        }),
        EaseElasticOut::create(ScaleTo::create(0.5, 1.0f), 0.95),
        CallFunc::create([card] { say("card popped to scale " + std::to_string(card->getScaleX())); })));

    // The button presses in to 0.96 and, on release inside, fades over to the hall.
    auto touch = EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [button](const Touch& t) {
        if (!button->isVisibleInTree() || !button->hitTest(t.getLocation())) {
            return false;
        }
        button->setScale(0.96f);
        say("button pressed");
        return true;
    };
    touch->onTouchEnded = [button](const Touch& t) {
        // The full scale is restored before the hit test, so the release is judged against the
        // button at its resting size, not the pressed one. It is restored for a release outside as
        // well.
        button->setScale(1.0f);
        say("button released");
        if (button->hitTest(t.getLocation())) {
            say("replacing the scene with a 1 s fade");
            Director::getInstance().replaceScene(TransitionFade::create(1.0, makeHall()));
        }
    };
    director.getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, button.get());

    int ticks = 0;
    // The callback holds a reference to the local ticks, so the handle is kept and the callback
    // unscheduled before main returns.
    const ScheduleHandle tick = director.getScheduler().schedule(
        [&ticks](double dt) { say("tick " + std::to_string(++ticks) + " (dt " + std::to_string(dt) + ")"); },
        1.0);
    director.getScheduler().scheduleOnce(
        [](double) {
            say("tapping the button");
            // The point is the button's own position, which is its centre because the anchor is
            // (0.5, 0.5). At 1.5 s the card's two half-second moves are over.
            Director::getInstance().tap(667, 200);
        },
        1.5);

    // The limit of 10 engine seconds stops the run if no exit is requested. Tap, fade and banner
    // need about 1.5 + 1 + 0.5 = 3 seconds.
    while (!director.isEndRequested() && Clock::instance().engineSeconds() < 10) {
        director.step(Director::kFrameSeconds);
    }
    director.getScheduler().unschedule(tick);
    say("stopped after " + std::to_string(director.getTotalFrames()) + " frames, running scene " +
        director.getRunningScene()->getName());
    return director.getExitCode();
}
