/*
 * Builds QR-code nodes, saves their code as a PNG and switches the grey flag over a node tree. The
 * node stores just the text and the two hints; its side length lives in the content size, which
 * saveToFile reads back as the pixel count.
 */
#include "native/QrNode.h"

#include "engine/Completions.h"
#include "engine/FileUtils.h"
#include "engine/Sprite.h"
#include "native/Image.h"
#include "native/Platform.h"

namespace native {
namespace {

// Walks the tree depth first. Nodes that are not sprites are passed over, but their children are
// still visited. The node must not be null, which both callers check.
void setGrayTree(engine::Node* node, bool gray) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) {
        sprite->setGray(gray);
    }
    for (const auto& child : node->getChildren()) {
        setGrayTree(child.get(), gray);
    }
}

} // namespace

std::shared_ptr<QrNode> QrNode::create(const std::string& text, int size, int level, int border) {
    auto node = std::make_shared<QrNode>();
    node->text_ = text;
    node->level_ = level;
    node->border_ = border;
    node->setContentSize({static_cast<float>(size), static_cast<float>(size)});
    node->setAnchorPoint({0.5f, 0.5f});
    return node;
}

engine::Node::Ptr QrNode::cloneSelf() const {
    auto copy = std::make_shared<QrNode>();
    copy->copyNodeState(*this);
    copy->text_ = text_;
    copy->level_ = level_;
    copy->border_ = border_;
    return copy;
}

void QrNode::saveToFile(const std::string& fileName, std::function<void(const std::string&)> done) {
    std::string path;
    if (engine::FileUtils::isSafeRelativePath(fileName)) {
        const std::string target = engine::FileUtils::getInstance().getWritablePath() + fileName;
        const int pixels = static_cast<int>(getContentSize().width);
        if (writeQrPng(text_, pixels, level_, border_, target)) {
            path = target;
        }
    }
    if (done) {
        // The file is written before this call returns, and only the callback is deferred. It
        // captures the path by value and not the node, so the node may be gone by then.
        engine::Completions::instance().post([done = std::move(done), path] { done(path); });
    }
}

void convertToGraySprite(const std::shared_ptr<engine::Node>& node) {
    if (node) {
        setGrayTree(node.get(), true);
    }
}

void convertToNormalSprite(const std::shared_ptr<engine::Node>& node) {
    if (node) {
        setGrayTree(node.get(), false);
    }
}

} // namespace native
