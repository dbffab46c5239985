/*
 * Collider components test and settle contact between game objects. Every collider gets a nonzero
 * id and sits in a live map by that id, so code running after a behaviour call can check whether a
 * collider still exists. CandidatePairs narrows a frame's colliders to pairs whose reach boxes
 * meet, plus pairs still in contact. ResolveCollision then runs the shape test on each pair,
 * records blocked sides through PushApart and keeps each collider's contact list, calling the
 * owner's behaviour and audio events on enter, stay and exit. Contact ids leave those lists
 * through "ColliderIDRemove" messages, sent on exit and on destruction.
 */
#include "world/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/Behavior.h"
#include "core/GameObject.h"
#include "core/MessageSystem.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/TraceLatch.h"
#include "core/Transform.h"
#include "graphics/InputManager.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/Window.h"
#include "world/Physics.h"
#include "world/PhysicsSystem.h"

namespace
{
// The player's particle emitter emits again, with the pattern of what the player touches.
void SetPlayerParticlePattern(Component* component, int pattern)
{
    // Any other component class is left untouched; a matching emitter is switched on with the new
    // pattern.
    if (auto* emitter = dynamic_cast<ParticleEmitter*>(component)) {
        emitter->active = 1;
        emitter->pattern = pattern;
    }
}

// The particle trail is denser while its object moves.
bool ParticleOwnerMoving(GameObject* owner)
{
    // An owner that is null or has no Physics counts as not moving.
    Physics* physics = owner ? owner->GetPhysics() : nullptr;
    return physics && (physics->VelocityX != 0.0f || physics->VelocityY != 0.0f);
}
// The comma expression installs the hook while this file's statics are initialised, before any
// frame runs.
[[maybe_unused]] const bool particleOwnerMovingSet = (ParticleOwnerMovingHook = ParticleOwnerMoving, true);
} // namespace

// Stays null until set from outside; until then FireAudio does nothing.
void (*Collider::AudioTriggerHook)(Component* audioEvents, int trigger) = nullptr;
// Defaults to the emitter helper above; ResolveCollision calls it only for an object named
// "Player".
void (*Collider::ParticlePatternHook)(Component* particleEmitter, int pattern) = SetPlayerParticlePattern;

namespace
{
const char* const BLOCK = "Collider";
const char* const LOCATION = "src/Collider";

// HandleMessage matches these ids; LeaveContact and the destructor send the first of them.
constexpr int MSG_COLLIDER_ID_REMOVE = 31;
constexpr int MSG_COLLISION_REMOVE = 33;

// Passed to AudioTriggerHook: TouchContact fires the first on enter, LeaveContact the second on
// exit.
constexpr int TRIGGER_COLLISION = 2;
constexpr int TRIGGER_COLLISION_EXIT = 3;

constexpr int KEY_INDEX_C = 20;   // GLFW_KEY_C in the input manager's key table
// An overlap thinner than this on one axis does not count as pressing on the sides along the other
// axis.
constexpr float PUSH_MARGIN = 0.01f;
// The push value recorded against a static square; a dynamic square gives its Physics mass, or 1
// when it has none.
constexpr float STATIC_PUSH = 10000.0f;
constexpr float CIRCLE_PUSH = 1000.0f;

constexpr int PLAYER_PARTICLES_RUG = 14;
constexpr int PLAYER_PARTICLES_DEFAULT = 13;

// Ids start at 1 so that 0 never names a collider.
std::uint32_t nextColliderId = 1;
// A function-local static, so the map is built on first use, even by a collider made during
// another file's static initialisation.
std::unordered_map<std::uint32_t, Collider*>& LiveColliders()
{
    static std::unordered_map<std::uint32_t, Collider*> live;
    return live;
}

// ---- The owner's other components -------------------------------------------------------------------

Component* OwnerComponent(const Component* component, ComponentType type)
{
    // A null component or ownerless component yields null, which every caller treats as absent.
    if (!component || !component->owner)
        return nullptr;
    return component->owner->GetComponent(type);
}

Transform* OwnerTransform(const Component* component)
{
    return static_cast<Transform*>(OwnerComponent(component, ComponentType::Transform));
}

Behavior* OwnerBehavior(const Component* component)
{
    return static_cast<Behavior*>(OwnerComponent(component, ComponentType::Behavior));
}

Physics* OwnerPhysics(const Component* component)
{
    return static_cast<Physics*>(OwnerComponent(component, ComponentType::Physics));
}

// Returns an empty name when there is no owner, so name checks such as "Player" or "Rug" simply
// fail.
std::string OwnerName(const Component* component)
{
    return (component && component->owner) ? component->owner->GetName() : std::string();
}

// True while the collider is still the live one with that id (a behaviour called from the collision
// step may have deleted an object outright).
bool StillAlive(const Collider* collider, std::uint32_t id)
{
    // The id is captured before the call; if the collider was destroyed, its id is gone from the
    // map and the lookup no longer yields this pointer.
    return Collider::FindById(id) == collider;
}

void FireAudio(Component* audioEvents, int trigger)
{
    if (audioEvents && Collider::AudioTriggerHook)
        Collider::AudioTriggerHook(audioEvents, trigger);
}

// ---- Geometry -----------------------------------------------------------------------------------------

struct Point {
    float x;
    float y;
};

// Turns (x, y) counterclockwise by angle radians.
Point Rotate(float x, float y, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {x * c - y * s, x * s + y * c};
}

// The four corners of a square about its position (offsets are not used here), turned by the rotation
// when asked.
void Corners(const ColliderPlacement& at, float halfW, float halfH, bool turn, Point out[4])
{
    // Corners go bottom-left, bottom-right, top-right, top-left, so corners 1−0 and 3−0 are the
    // two edge directions.
    const float dx[4] = {-halfW, halfW, halfW, -halfW};
    const float dy[4] = {-halfH, -halfH, halfH, halfH};
    for (int i = 0; i < 4; ++i) {
        Point p{dx[i], dy[i]};
        if (turn)
            p = Rotate(p.x, p.y, at.rotation);
        out[i] = {at.x + p.x, at.y + p.y};
    }
}

void Project(const Point corners[4], const Point& axis, float& low, float& high)
{
    // Projection is the dot product with the axis; the axis is not normalised, which is enough to
    // compare intervals on it.
    low = high = corners[0].x * axis.x + corners[0].y * axis.y;
    for (int i = 1; i < 4; ++i) {
        const float d = corners[i].x * axis.x + corners[i].y * axis.y;
        low = std::min(low, d);
        high = std::max(high, d);
    }
}

// Sizes come from WorldSize, so scale and the 90-degree width/height swap are already applied
// before halving.
bool RotatedSquaresOverlap(const Collider& a, const ColliderPlacement& at, const Collider& b,
                           const ColliderPlacement& bt)
{
    float aw = 0.0f, ah = 0.0f, bw = 0.0f, bh = 0.0f;
    Collider::WorldSize(*a.square, at, aw, ah);
    Collider::WorldSize(*b.square, bt, bw, bh);
    const float ahw = aw * 0.5f, ahh = ah * 0.5f;
    const float bhw = bw * 0.5f, bhh = bh * 0.5f;

    // With neither side rotatable, the boxes stay upright and are placed with their offsets.
    if (!a.CanRotate && !b.CanRotate) {
        const float acx = at.x + a.square->offsetX, acy = at.y + a.square->offsetY;
        const float bcx = bt.x + b.square->offsetX, bcy = bt.y + b.square->offsetY;
        const float aLeft = acx - ahw, aRight = acx + ahw, aBottom = acy - ahh, aTop = acy + ahh;
        const float bLeft = bcx - bhw, bRight = bcx + bhw, bBottom = bcy - bhh, bTop = bcy + bhh;
        // Strict comparisons: boxes that only share an edge do not overlap here, unlike the
        // separating-axis path below.
        return bRight > aLeft && aRight > bLeft && aTop > bBottom && bTop > aBottom;
    }

    Point ac[4], bc[4];
    // A side that cannot rotate gets upright corners even when its transform is turned.
    Corners(at, ahw, ahh, a.CanRotate, ac);
    Corners(bt, bhw, bhh, b.CanRotate, bc);
    // The separating-axis test: two edge directions from each square, and any axis whose
    // projections do not meet proves a gap.
    const Point axes[4] = {
        {ac[1].x - ac[0].x, ac[1].y - ac[0].y},
        {ac[3].x - ac[0].x, ac[3].y - ac[0].y},
        {bc[1].x - bc[0].x, bc[1].y - bc[0].y},
        {bc[3].x - bc[0].x, bc[3].y - bc[0].y},
    };
    for (const Point& axis : axes) {
        float aLow, aHigh, bLow, bHigh;
        Project(ac, axis, aLow, aHigh);
        Project(bc, axis, bLow, bHigh);
        // Touching intervals (aHigh == bLow) keep the test going, so shared edges count as overlap
        // on this path.
        if (!(aHigh >= bLow && bHigh >= aLow))
            return false;
    }
    return true;
}

// A circle (at circleAt, radius r) against a square: the circle's centre lies in the square's box grown
// by the radius. The square's world size is scaled once more by the circle object's scale, x with x.
bool CircleSquareOverlap(float r, const ColliderPlacement& circleAt, const SquareShape& square,
                         const ColliderPlacement& squareAt)
{
    float w = 0.0f, h = 0.0f;
    Collider::WorldSize(square, squareAt, w, h);
    const float halfX = w * circleAt.scaleX * 0.5f;
    const float halfY = h * circleAt.scaleY * 0.5f;
    const float dx = squareAt.x - circleAt.x;
    const float dy = squareAt.y - circleAt.y;
    // Inclusive: a centre exactly radius beyond the grown edge still overlaps.
    return std::fabs(dx) <= halfX + r && std::fabs(dy) <= halfY + r;
}

// 0 collinear, 1 positive, 2 negative: the sign of the cross product of (b - a) with (c - a).
int Orientation(float ax, float ay, float bx, float by, float cx, float cy)
{
    // Example: a(0,0), b(1,0), c(0,1) gives cross 1·1 − 0·0 = 1, so result 1.
    const float cross = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    if (cross > 0.0f)
        return 1;
    if (cross < 0.0f)
        return 2;
    return 0;
}

bool SegmentsCross(const LineSegment& p, const LineSegment& q)
{
    const int o1 = Orientation(p.x1, p.y1, p.x2, p.y2, q.x1, q.y1);
    const int o2 = Orientation(p.x1, p.y1, p.x2, p.y2, q.x2, q.y2);
    const int o3 = Orientation(q.x1, q.y1, q.x2, q.y2, p.x1, p.y1);
    const int o4 = Orientation(q.x1, q.y1, q.x2, q.y2, p.x2, p.y2);
    // True when q's endpoints get different orientation values relative to p and p's endpoints get
    // different values relative to q.
    return o1 != o2 && o3 != o4;
}

bool PolygonsOverlap(const LineShape& p, const LineShape& q)
{
    // Each pair of segments is tried; the first crossing ends the search.
    const int pn = p.SegmentCount();
    const int qn = q.SegmentCount();
    for (int i = 0; i < pn; ++i)
        for (int j = 0; j < qn; ++j)
            if (SegmentsCross(p.segments[i], q.segments[j]))
                return true;
    return false;
}

// Distance from the circle's centre to the infinite line through each segment; a segment of no length
// measures to its point.
bool LineCircleOverlap(const LineShape& line, float cx, float cy, float r)
{
    const int n = line.SegmentCount();
    for (int i = 0; i < n; ++i) {
        const LineSegment& s = line.segments[i];
        const float length = std::sqrt((s.x2 - s.x1) * (s.x2 - s.x1) + (s.y2 - s.y1) * (s.y2 - s.y1));
        float distance;
        if (length > 0.0f) {
            // The absolute cross product of the segment direction with (centre − start), divided
            // by the length. Example: segment (0,0)-(2,0), centre (5,3), gives |−2·3| / 2 = 3.
            distance = std::fabs((s.y1 - s.y2) * cx + (s.x2 - s.x1) * cy + (s.y2 - s.y1) * s.x1 +
                                 (s.x1 - s.x2) * s.y1) / length;
        } else {
            distance = std::sqrt((cx - s.x1) * (cx - s.x1) + (cy - s.y1) * (cy - s.y1));
        }
        if (distance <= r)
            return true;
    }
    return false;
}

// ---- Reading helpers ------------------------------------------------------------------------------------

using Kind = Stream::ValueKind;

// True when Collider[key] is present with the expected JSON type. A member of another type is reported
// once and counts as missing.
bool Present(Stream& stream, const char* key, Kind kind)
{
    // BLOCK fixes every lookup to the "Collider" object of the stream.
    return stream.HasValue(BLOCK, key, kind);
}

// The two numbers of Collider[key] = [a, b]. Anything else is reported and leaves the values as they are.
void ReadPair(Stream& stream, const char* key, float& first, float& second)
{
    const rapidjson::Value& root = stream.data;
    const rapidjson::Value& block = root[BLOCK];
    const rapidjson::Value& value = block[key];
    // Needs an array of at least two numbers; extra elements are ignored.
    if (!value.IsArray() || value.Size() < 2 || !value[0].IsNumber() || !value[1].IsNumber()) {
        Trace("Collider: \"%s\" should hold two numbers; keeping %g, %g", key, first, second);
        return;
    }
    first = value[0].GetFloat();
    second = value[1].GetFloat();
}

}  // namespace

// ---- Shape records ----------------------------------------------------------------------------------------

int LineShape::SegmentCount() const
{
    // A negative count reads as no segments; anything above MAX_SEGMENTS is capped, so loops over
    // segments never leave the array.
    if (pointCount < 0)
        return 0;
    return pointCount > MAX_SEGMENTS ? MAX_SEGMENTS : pointCount;
}

void SquareShape::SetWidth(float value)
{
    // The editor copy is kept equal so OnFieldChanged can write it back without losing the value.
    width = value;
    editorWidth = value;
}

void SquareShape::SetHeight(float value)
{
    height = value;
    editorHeight = value;
}

// ---- Life -------------------------------------------------------------------------------------------------

Collider::Collider() : Component(ComponentType::Collider)
{
    // Registration gives the new collider its id and map entry; it starts with no shape.
    Register();
}

Collider::Collider(const Collider& other)
    : Component(other),
      shapeType(other.shapeType),
      callback(other.callback),
      CanRotate(other.CanRotate),
      IsDynamic(other.IsDynamic),
      CollisionRotation(other.CollisionRotation),
      contacts(other.contacts),
      IsTrigger(other.IsTrigger),
      dynamic(other.dynamic)
{
    // Shapes are copied, never shared: each collider deletes its own in FreeShapes.
    if (other.circle)
        circle = new CircleShape(*other.circle);
    if (other.line)
        line = new LineShape(*other.line);
    if (other.square) {
        square = new SquareShape(*other.square);
        // The copied square points back at the copy, not at the original.
        square->owner = this;
        callback = &Collider::DefaultCollisionCallback;
    }
    // The copy gets a fresh id, but it still carries the original's contact ids.
    Register();
}

Collider::~Collider()
{
    // Erased first, so StillAlive and FindById see this collider as gone from here on.
    LiveColliders().erase(id);
    FreeShapes();
    // With a null target the message passes the target check in every collider's HandleMessage, so
    // each one drops this id from its contacts.
    if (!contacts.empty())
        SendMessage(MSG_COLLIDER_ID_REMOVE, static_cast<int>(id), nullptr);
}

void Collider::Register()
{
    // Post-increment: the first collider gets 1.
    id = nextColliderId++;
    if (nextColliderId == 0)   // after four billion colliders: skip 0 and carry on
        nextColliderId = 1;
    LiveColliders()[id] = this;
}

void Collider::FreeShapes()
{
    delete circle;
    delete line;
    delete square;
    circle = nullptr;
    line = nullptr;
    square = nullptr;
}

Collider* Collider::FindById(std::uint32_t colliderId)
{
    // Null for an id never issued or already destroyed.
    auto& live = LiveColliders();
    auto it = live.find(colliderId);
    return it == live.end() ? nullptr : it->second;
}

std::size_t Collider::LiveCount()
{
    return LiveColliders().size();
}

Object* Collider::Clone()
{
    // Goes through the copy constructor, so the clone gets its own shapes and a new id.
    return new Collider(*this);
}

void Collider::DefaultCollisionCallback(Collider*, Collider*)
{
}

// ---- Shapes -----------------------------------------------------------------------------------------------

void Collider::SetCircle(float radius)
{
    // Any earlier shape of any kind is deleted first, so at most one shape pointer is set.
    FreeShapes();
    shapeType = static_cast<std::uint32_t>(ColliderShape::Circle);
    circle = new CircleShape();
    circle->radius = radius;
}

void Collider::SetSquare(float width, float height, float offsetX, float offsetY)
{
    FreeShapes();
    shapeType = static_cast<std::uint32_t>(ColliderShape::Square);
    square = new SquareShape();
    square->owner = this;
    square->SetWidth(width);
    square->SetHeight(height);
    square->offsetX = offsetX;
    square->offsetY = offsetY;
    callback = &Collider::DefaultCollisionCallback;
}

void Collider::SetLine(float x1, float y1, float x2, float y2)
{
    FreeShapes();
    shapeType = static_cast<std::uint32_t>(ColliderShape::Line);
    line = new LineShape();
    // pointCount counts segments, not points: one segment here.
    line->pointCount = 1;
    line->segments[0] = {x1, y1, x2, y2};
}

bool Collider::AddLineSegment(float x1, float y1, float x2, float y2)
{
    // Fails without a line shape or once MAX_SEGMENTS segments are held; otherwise appends at
    // index SegmentCount().
    if (!line || line->SegmentCount() >= LineShape::MAX_SEGMENTS)
        return false;
    const int n = line->SegmentCount();
    line->segments[n] = {x1, y1, x2, y2};
    line->pointCount = n + 1;
    return true;
}

float Collider::GetWidth()
{
    // Only a square has a width; other shapes assert and return 0.
    if (!square) {
        AssertionFailed("square", LOCATION, __LINE__, "This collider has no given width variable");
        return 0.0f;
    }
    float w = 0.0f, h = 0.0f;
    // The result is the world width: scaled and swapped when turned about 90 degrees, not the
    // stored width.
    WorldSize(*square, GetPlacement(), w, h);
    return w;
}

float Collider::GetHeight()
{
    if (!square) {
        AssertionFailed("square", LOCATION, __LINE__, "This collider has no given height variable");
        return 0.0f;
    }
    float w = 0.0f, h = 0.0f;
    WorldSize(*square, GetPlacement(), w, h);
    return h;
}

float Collider::GetRadius()
{
    if (!circle) {
        AssertionFailed("circle", LOCATION, __LINE__, "This collider has no given height variable");
        return 0.0f;
    }
    return circle->radius;
}

ColliderPlacement Collider::GetPlacement() const
{
    ColliderPlacement at;
    // Without an owner Transform, the placement keeps its defaults.
    if (const Transform* t = OwnerTransform(this)) {
        at.x = t->TranslationX;
        at.y = t->TranslationY;
        at.rotation = t->Rotation;
        at.scaleX = t->ScaleX;
        at.scaleY = t->ScaleY;
    }
    return at;
}

void Collider::WorldSize(const SquareShape& sq, const ColliderPlacement& at, float& width, float& height)
{
    // Converts the rotation from radians to degrees.
    const float degrees = at.rotation * 57.29578f;
    // Example: rotation 1.5708 gives 90.0 degrees, so a 4×2 square at scale 1 measures 2 wide and
    // 4 high. Any other angle keeps width with scaleX.
    if (std::fabs(degrees - 90.0f) <= 1.0f || degrees == 270.0f) {
        width = sq.height * at.scaleY;
        height = sq.width * at.scaleX;
    } else {
        width = sq.width * at.scaleX;
        height = sq.height * at.scaleY;
    }
}

bool Collider::HasContact(std::uint32_t otherId) const
{
    // Linear search; contact lists hold one id per touching collider.
    return std::find(contacts.begin(), contacts.end(), otherId) != contacts.end();
}

void Collider::RemoveContact(std::uint32_t otherId)
{
    // Removes only the first match, which is enough because TouchContact never appends an id
    // already held.
    auto it = std::find(contacts.begin(), contacts.end(), otherId);
    if (it != contacts.end())
        contacts.erase(it);
}

// ---- Overlap ------------------------------------------------------------------------------------------------

bool Collider::TestOverlap(Collider* a, Collider* b)
{
    // Null on either side is no overlap; otherwise both placements come from the owners' current
    // transforms.
    if (!a || !b)
        return false;
    return TestOverlapAt(*a, a->GetPlacement(), *b, b->GetPlacement());
}

bool Collider::TestOverlapAt(const Collider& a, const ColliderPlacement& at, const Collider& b,
                             const ColliderPlacement& bt)
{
    // Dispatches on a's shape first, so some mixed pairs answer differently by order: a line
    // before a circle is tested, a circle before a line is not.
    switch (a.GetShape()) {
    case ColliderShape::Circle:
        if (!a.circle)
            return false;
        if (b.GetShape() == ColliderShape::Circle && b.circle) {
            // Compares squared distance with squared reach to avoid a square root; circles that
            // just touch overlap.
            const float reach = a.circle->radius + b.circle->radius;
            const float dx = bt.x - at.x;
            const float dy = bt.y - at.y;
            return reach * reach >= dx * dx + dy * dy;
        }
        // Circles are tested by centre only; circle placement scale applies to the square, not the
        // radius.
        if (b.GetShape() == ColliderShape::Square && b.square)
            return CircleSquareOverlap(a.circle->radius, at, *b.square, bt);
        return false;   // a circle first never meets a line
    case ColliderShape::Square:
        if (!a.square)
            return false;
        // Square against line is not tested in either order.
        if (b.GetShape() == ColliderShape::Square && b.square)
            return RotatedSquaresOverlap(a, at, b, bt);
        if (b.GetShape() == ColliderShape::Circle && b.circle)
            return CircleSquareOverlap(b.circle->radius, bt, *a.square, at);
        return false;
    case ColliderShape::Line:
        if (!a.line)
            return false;
        if (b.GetShape() == ColliderShape::Line && b.line)
            return PolygonsOverlap(*a.line, *b.line);
        // The circle's centre is bt itself; its placement scale is not applied.
        if (b.GetShape() == ColliderShape::Circle && b.circle)
            return LineCircleOverlap(*a.line, bt.x, bt.y, b.circle->radius);
        return false;
    default:
        return false;
    }
}

// ---- Collision step -----------------------------------------------------------------------------------------

namespace
{
// Ends the contact of `self` with the collider `otherId`: the behaviour's exit call, the collision-exit
// audio events, and a "ColliderIDRemove" for self alone (other colliders that still touch the same
// collider keep it). Without a message system the contact is dropped at once.
void LeaveContact(Collider* self, Behavior* behavior, Component* audio, Collider* other, std::uint32_t otherId)
{
    // The id is taken before the behaviour runs so liveness can be checked after it.
    const std::uint32_t selfId = self->GetID();
    // The exit call always comes first, even when the audio trigger or message follows it.
    if (behavior)
        behavior->OnCollisionExit(other);
    // When the behaviour destroyed self, nothing else on self may be touched.
    if (!StillAlive(self, selfId))
        return;
    FireAudio(audio, TRIGGER_COLLISION_EXIT);
    if (!StillAlive(self, selfId))
        return;
    // With a message system the contact is removed when the targeted message is handled, so it
    // stays listed until then.
    if (gMessageSystem) {
        self->SendMessage(MSG_COLLIDER_ID_REMOVE, static_cast<int>(otherId), self);
    } else {
        auto it = std::find(self->contacts.begin(), self->contacts.end(), otherId);
        if (it != self->contacts.end())
            self->contacts.erase(it);
    }
}

// Enter or stay of `self` with `other`; appends the contact on enter.
void TouchContact(Collider* self, Behavior* behavior, Component* audio, Collider* other)
{
    const std::uint32_t selfId = self->GetID();
    const std::uint32_t otherId = other->GetID();
    // Already listed: only the stay call, with no audio and no new entry.
    if (self->HasContact(otherId)) {
        if (behavior)
            behavior->OnCollisionStay(other);
        return;
    }
    if (behavior)
        behavior->OnCollisionEnter(other);
    if (!StillAlive(self, selfId))
        return;
    FireAudio(audio, TRIGGER_COLLISION);
    if (!StillAlive(self, selfId))
        return;
    // The contact is appended only when self survived both the enter call and the audio trigger.
    self->contacts.push_back(otherId);
}

// The pass's own lines are told when a pair's contact begins, and again after the pair was apart.
TraceLatch& PairLines()
{
    static TraceLatch latch;
    return latch;
}

// A short key (kept inside the string, no allocation: the pass asks for one per pair and frame).
std::string PairKey(char line, std::uint32_t a, std::uint32_t b)
{
    // The key is 9 bytes: the tag character, then the raw bytes of a and of b, so ('s', 1, 2) and
    // ('s', 2, 1) are distinct keys.
    std::string key(1 + 2 * sizeof a, line);
    std::memcpy(&key[1], &a, sizeof a);
    std::memcpy(&key[1 + sizeof a], &b, sizeof b);
    return key;
}
}  // namespace

void Collider::ResolveCollision(Collider* a, Collider* b)
{
    // Null, or a collider paired with itself, is ignored.
    if (!a || !b || a == b)
        return;
    // Two static colliders are never tested, and their contacts are never updated.
    if (!a->IsDynamic && !b->IsDynamic)
        return;
    const std::uint32_t aId = a->id;
    const std::uint32_t bId = b->id;
    auto bothAlive = [&]() { return StillAlive(a, aId) && StillAlive(b, bId); };

    // Apart: the latches for the pair are re-armed so their trace lines may print again on the
    // next contact.
    if (!TestOverlap(a, b)) {
        // The Empty check skips building three keys when no line is latched.
        if (!PairLines().Empty()) {
            PairLines().Ends(PairKey('s', aId, bId));
            PairLines().Ends(PairKey('p', aId, bId));
            PairLines().Ends(PairKey('p', bId, aId));
        }
        Behavior* aBehavior = OwnerBehavior(a);
        Component* aAudio = OwnerComponent(a, ComponentType::AudioEventManager);
        // A collider whose owner has neither a behaviour nor audio events never records contacts,
        // so it never gets an exit.
        if ((aBehavior || aAudio) && a->HasContact(bId))
            LeaveContact(a, aBehavior, aAudio, b, bId);
        // a's exit call may have destroyed either collider; b is not touched if so.
        if (!bothAlive())
            return;
        Behavior* bBehavior = OwnerBehavior(b);
        Component* bAudio = OwnerComponent(b, ComponentType::AudioEventManager);
        if ((bBehavior || bAudio) && b->HasContact(aId))
            LeaveContact(b, bBehavior, bAudio, a, aId);
        return;
    }

    // Traced only when static a first meets b, or meets it again after they were apart.
    if (!a->IsDynamic && PairLines().Begins(PairKey('s', aId, bId)))
        Trace("Static NonStatic Collision");
    // a is stopped first, then its callbacks run, then b is stopped, then b's callbacks run.
    if (!a->IsTrigger && !b->IsTrigger)
        PushApart(a, b);

    Behavior* aBehavior = OwnerBehavior(a);
    Component* aAudio = OwnerComponent(a, ComponentType::AudioEventManager);
    // The Player particle change below also sits inside this check, so a Player with neither
    // component gets none.
    if (aBehavior || aAudio) {
        TouchContact(a, aBehavior, aAudio, b);
        if (!bothAlive())
            return;
        // Only the owner named exactly "Player" changes particles; the pattern depends on whether
        // the other owner's name contains "Rug".
        if (a->owner && a->owner->GetName() == "Player") {
            Component* emitter = OwnerComponent(a, ComponentType::ParticleEmitter);
            if (emitter && ParticlePatternHook) {
                const bool rug = OwnerName(b).find("Rug") != std::string::npos;
                ParticlePatternHook(emitter, rug ? PLAYER_PARTICLES_RUG : PLAYER_PARTICLES_DEFAULT);
                if (!bothAlive())
                    return;
            }
        }
    }

    // A trigger never blocks, whichever side of the pair it is on.
    if (!a->IsTrigger)
        PushApart(b, a);

    // b's components are looked up only now, after a's callbacks, so one destroyed or replaced by
    // them is not used.
    Behavior* bBehavior = OwnerBehavior(b);
    Component* bAudio = OwnerComponent(b, ComponentType::AudioEventManager);
    if (bBehavior || bAudio)
        TouchContact(b, bBehavior, bAudio, a);
}

namespace
{
// An upright box holding everything a collider's overlap tests can reach from where it stands.
struct Reach {
    float left, bottom, right, top;
    std::size_t index;
};

bool IsFinite(const Reach& r)
{
    return std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right) && std::isfinite(r.top);
}
}  // namespace

void Collider::CandidatePairs(const std::vector<Collider*>& colliders,
                              std::vector<std::pair<std::size_t, std::size_t>>& pairs)
{
    // Output pairs are index pairs into colliders, always (smaller, larger), never an index with
    // itself.
    pairs.clear();
    const std::size_t count = colliders.size();
    // Every source normalises through this lambda, so duplicates from different sources collapse
    // in the final unique step.
    const auto add = [&pairs](std::size_t i, std::size_t j) {
        if (i != j)
            pairs.emplace_back(std::min(i, j), std::max(i, j));
    };

    // A square meets a circle within its size scaled once more by the circle object's scale, so the
    // reach of every square grows by the largest scale a circle has (never shrinks).
    float circleScale = 1.0f;
    // Example: circles with scales (1, 1) and (−2, 0.5) give circleScale 2; with no circles it
    // stays 1.
    for (const Collider* c : colliders) {
        if (c && c->GetShape() == ColliderShape::Circle && c->circle) {
            const ColliderPlacement at = c->GetPlacement();
            circleScale = std::max({circleScale, std::fabs(at.scaleX), std::fabs(at.scaleY)});
        }
    }

    std::vector<Reach> bounded;
    std::vector<std::size_t> everywhere;  // no finite reach: a candidate with every other collider
    std::vector<std::size_t> lines;       // a line meets a circle listed after it wherever it is
    // Null entries and shapeless colliders get no reach, so they pair with nothing except through
    // the contact pass.
    for (std::size_t i = 0; i < count; ++i) {
        const Collider* c = colliders[i];
        if (!c)
            continue;
        const ColliderPlacement at = c->GetPlacement();
        Reach r{0.0f, 0.0f, 0.0f, 0.0f, i};
        if (c->GetShape() == ColliderShape::Circle && c->circle) {
            // The absolute value keeps the box well ordered for a negative radius.
            const float radius = std::fabs(c->circle->radius);
            r = {at.x - radius, at.y - radius, at.x + radius, at.y + radius, i};
        } else if (c->GetShape() == ColliderShape::Square && c->square) {
            // Turned or not, with its offset or without (the tests differ), the square stays within
            // the circle round its corners about either centre.
            float w = 0.0f, h = 0.0f;
            WorldSize(*c->square, at, w, h);
            // Half the diagonal bounds the square at any rotation. Example: world size 4×3 gives
            // hypot 5, half 2.5; with circleScale 2 the half-reach is 5.
            const float half = std::hypot(w, h) * 0.5f * circleScale;
            const float ox = c->square->offsetX, oy = c->square->offsetY;
            // The box covers both centres, with and without the offset. Example: x = 0, offsetX =
            // 1, half = 5 gives left −5 and right 6.
            r = {at.x + std::min(0.0f, ox) - half, at.y + std::min(0.0f, oy) - half,
                 at.x + std::max(0.0f, ox) + half, at.y + std::max(0.0f, oy) + half, i};
        } else if (c->GetShape() == ColliderShape::Line && c->line) {
            // Listed before the segment check, so even a line with no segments is paired with
            // later circles below.
            lines.push_back(i);
            const int segments = c->line->SegmentCount();
            // A line with no segments has no reach box and stays out of the sweep.
            if (segments == 0)
                continue;
            const LineSegment& first = c->line->segments[0];
            r = {std::min(first.x1, first.x2), std::min(first.y1, first.y2), std::max(first.x1, first.x2),
                 std::max(first.y1, first.y2), i};
            for (int k = 1; k < segments; ++k) {
                const LineSegment& s = c->line->segments[k];
                r.left = std::min({r.left, s.x1, s.x2});
                r.right = std::max({r.right, s.x1, s.x2});
                r.bottom = std::min({r.bottom, s.y1, s.y2});
                r.top = std::max({r.top, s.y1, s.y2});
            }
        } else {
            continue;  // no shape: it overlaps nothing
        }
        // NaN or infinite coordinates would break the sort and sweep, so such colliders are
        // instead paired with every other one.
        if (IsFinite(r))
            bounded.push_back(r);
        else
            everywhere.push_back(i);
    }

    // Sweep along the axis the boxes spread over most; boxes that touch count as meeting.
    float lowX = 0.0f, highX = 0.0f, lowY = 0.0f, highY = 0.0f;
    // The first box seeds the extents and later boxes widen them; with no boxes everything stays 0
    // and the sweep runs on x.
    for (std::size_t k = 0; k < bounded.size(); ++k) {
        const Reach& r = bounded[k];
        lowX = k ? std::min(lowX, r.left) : r.left;
        highX = k ? std::max(highX, r.right) : r.right;
        lowY = k ? std::min(lowY, r.bottom) : r.bottom;
        highY = k ? std::max(highY, r.top) : r.top;
    }
    // Example: boxes spanning x −10..10 and y 0..100 make alongY true, so sorting and sweeping use
    // bottom and top.
    const bool alongY = highY - lowY > highX - lowX;
    const auto low = [alongY](const Reach& r) { return alongY ? r.bottom : r.left; };
    const auto high = [alongY](const Reach& r) { return alongY ? r.top : r.right; };
    // Sorted by low edge, so the inner loop can stop at the first box starting beyond ra's high
    // edge.
    std::sort(bounded.begin(), bounded.end(), [&](const Reach& a, const Reach& b) { return low(a) < low(b); });
    for (std::size_t a = 0; a < bounded.size(); ++a) {
        const Reach& ra = bounded[a];
        // Boxes are in low-edge order, so once one starts past ra's high edge, every later box
        // does too.
        for (std::size_t b = a + 1; b < bounded.size() && low(bounded[b]) <= high(ra); ++b) {
            const Reach& rb = bounded[b];
            // The sweep checked the main axis; this checks the other. Equal edges count as
            // meeting.
            const bool across = alongY ? rb.left <= ra.right && ra.left <= rb.right
                                       : rb.bottom <= ra.top && ra.bottom <= rb.top;
            if (across)
                add(ra.index, rb.index);
        }
    }
    // Pairs are normalised, so an everywhere collider meeting another everywhere collider produces
    // a duplicate that the final unique removes.
    for (std::size_t i : everywhere)
        for (std::size_t j = 0; j < count; ++j)
            if (colliders[j])
                add(i, j);
    // Only circles after the line in the input are added here; earlier circles reach it through
    // the sweep or the contact pass.
    for (std::size_t i : lines)
        for (std::size_t j = i + 1; j < count; ++j)
            if (colliders[j] && colliders[j]->GetShape() == ColliderShape::Circle && colliders[j]->circle)
                add(i, j);

    // A contact ends on a pair that no longer overlaps, so every pair in contact is visited.
    const bool touching = std::any_of(colliders.begin(), colliders.end(),
                                      [](const Collider* c) { return c && !c->contacts.empty(); });
    // Without this pass a pair that moved apart would never be tested again, and its exit would
    // never fire.
    if (touching) {
        std::unordered_map<std::uint32_t, std::size_t> byId;
        byId.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            if (colliders[i])
                byId.emplace(colliders[i]->id, i);
        for (std::size_t i = 0; i < count; ++i) {
            if (!colliders[i])
                continue;
            // Contact ids whose collider is not in this frame's list are skipped.
            for (std::uint32_t id : colliders[i]->contacts) {
                auto found = byId.find(id);
                if (found != byId.end())
                    add(i, found->second);
            }
        }
    }

    // Sorting brings equal pairs together so unique can drop the repeats.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

void Collider::PushApart(Collider* mover, Collider* other)
{
    // Only a dynamic, non-trigger mover records blocking; the other may be anything.
    if (!mover || !other || !mover->IsDynamic || mover->IsTrigger)
        return;
    Physics* physics = OwnerPhysics(mover);
    const std::string moverName = OwnerName(mover);
    const std::string otherName = OwnerName(other);

    // Each block sets the mover's side bit and appends a record when it has Physics, and always
    // reports to PhysicsSystem. The mover itself is not moved here.
    auto block = [&](std::uint8_t bit, int side, float value, float velocity) {
        if (physics) {
            physics->AddSideBits(bit);
            physics->records.push_back({otherName, value, velocity, static_cast<std::uint32_t>(side)});
        }
        PhysicsSystem::RegisterCollision(moverName, otherName, value, velocity, side);
    };

    const ColliderPlacement mt = mover->GetPlacement();
    const ColliderPlacement ot = other->GetPlacement();

    if (mover->GetShape() == ColliderShape::Square && mover->square) {
        float mw = 0.0f, mh = 0.0f;
        WorldSize(*mover->square, mt, mw, mh);
        const float mcx = mt.x + mover->square->offsetX;
        const float mcy = mt.y + mover->square->offsetY;
        const float mLeft = mcx - mw * 0.5f, mRight = mcx + mw * 0.5f;
        const float mBottom = mcy - mh * 0.5f, mTop = mcy + mh * 0.5f;

        if (other->GetShape() == ColliderShape::Square && other->square) {
            float ow = 0.0f, oh = 0.0f;
            WorldSize(*other->square, ot, ow, oh);
            const float ocx = ot.x + other->square->offsetX;
            const float ocy = ot.y + other->square->offsetY;
            const float oLeft = ocx - ow * 0.5f, oRight = ocx + ow * 0.5f;
            const float oBottom = ocy - oh * 0.5f, oTop = ocy + oh * 0.5f;

            const bool otherDynamic = other->IsDynamic != 0;
            Physics* otherPhysics = otherDynamic ? OwnerPhysics(other) : nullptr;
            // A dynamic other pushes with its mass, or 1 without Physics, and passes its velocity;
            // a static one pushes with STATIC_PUSH at zero velocity.
            const float push = otherDynamic ? (otherPhysics ? otherPhysics->Mass : 1.0f) : STATIC_PUSH;
            const float vx = otherPhysics ? otherPhysics->VelocityX : 0.0f;
            const float vy = otherPhysics ? otherPhysics->VelocityY : 0.0f;

            // The sides the mover presses on, by the overlap of the two boxes on each axis.
            bool right = false, left = false, above = false, below = false;
            // Horizontal sides count only when the boxes overlap vertically by more than the
            // margin, and vice versa below.
            if (mTop >= oBottom + PUSH_MARGIN && oTop - PUSH_MARGIN >= mBottom) {
                right = mRight >= oLeft + PUSH_MARGIN && oLeft > mLeft;
                left = oRight >= mLeft && mRight > oRight;
            }
            if (mRight >= oLeft + PUSH_MARGIN && oRight - PUSH_MARGIN >= mLeft) {
                above = mTop >= oBottom && oBottom > mBottom;
                below = oTop >= mBottom && mTop > oTop;
            }
            // A mover that overlaps on both axes is stopped only across the shallower overlap: the face
            // it ran into. Blocked on both, it would stick to a face it slides along wherever it
            // straddles that face's end (a pillar's side held a robot that only moved on up).
            if ((right || left) && (above || below)) {
                // Example: mover [0,2]×[0,2] against other [1.9,4]×[1.95,4] gives right and above;
                // acrossX 0.1, acrossY 0.05, so only above is kept.
                const float acrossX = std::min(mRight, oRight) - std::max(mLeft, oLeft);
                const float acrossY = std::min(mTop, oTop) - std::max(mBottom, oBottom);
                // Equal overlaps keep both axes blocked.
                if (acrossX < acrossY)
                    above = below = false;
                else if (acrossY < acrossX)
                    right = left = false;
            }
            // Horizontal records carry the other's x velocity; vertical ones below carry its y
            // velocity.
            if (right)
                block(BLOCKED_RIGHT, SIDE_RIGHT, push, vx);
            if (left)
                block(BLOCKED_LEFT, SIDE_LEFT, push, vx);
            // pushValue is set only by a horizontal block; a vertical block leaves it unchanged.
            if ((right || left) && physics)
                physics->pushValue = push;
            if (above) {
                // Traced when this mover first presses on top of a static square, and again after
                // the latch is re-armed by the pair parting.
                if (!otherDynamic && PairLines().Begins(PairKey('p', mover->id, other->id)))
                    Trace("Push against other");
                block(BLOCKED_ABOVE, SIDE_ABOVE, push, vy);
            }
            if (below)
                block(BLOCKED_BELOW, SIDE_BELOW, push, vy);
            return;
        }

        if (other->GetShape() == ColliderShape::Circle && other->circle) {
            const float cx = ot.x, cy = ot.y, r = other->circle->radius;
            // Against a circle the push is always CIRCLE_PUSH with zero velocity, and the circle's
            // scale is not applied.
            if (mTop >= cy - r + PUSH_MARGIN && cy + r - PUSH_MARGIN >= mBottom) {
                if (mRight >= cx - r && cx - r > mLeft && std::fabs(mRight - cx) <= r)
                    block(BLOCKED_RIGHT, SIDE_RIGHT, CIRCLE_PUSH, 0.0f);
                if (mRight > cx + r && cx + r >= mLeft && std::fabs(mLeft - cx) <= r)
                    block(BLOCKED_LEFT, SIDE_LEFT, CIRCLE_PUSH, 0.0f);
            }
            if (mRight >= cx - r + PUSH_MARGIN && cx + r - PUSH_MARGIN >= mLeft) {
                if (mTop >= cy - r && cy - r + PUSH_MARGIN > mBottom)
                    block(BLOCKED_ABOVE, SIDE_ABOVE, CIRCLE_PUSH, 0.0f);
                if (cy + r >= mBottom && mTop > cy + r - PUSH_MARGIN && std::fabs(mBottom - cy) <= r)
                    block(BLOCKED_BELOW, SIDE_BELOW, CIRCLE_PUSH, 0.0f);
            }
        }
        return;
    }

    // A circle mover on a square gets only the above bit, with no record and no PhysicsSystem
    // report; other shape pairs record nothing.
    if (mover->GetShape() == ColliderShape::Circle && mover->circle &&
        other->GetShape() == ColliderShape::Square && other->square) {
        if (physics)
            physics->AddSideBits(BLOCKED_ABOVE);
    }
}

// ---- Messages, drawing, editor hooks, reading ----------------------------------------------------------------

void Collider::HandleMessage(Message* message)
{
    // A null message is ignored.
    if (!message)
        return;
    if (message->Is(MSG_COLLIDER_ID_REMOVE)) {
        Object* target = message->target;
        // A null target is accepted; otherwise only a message aimed at this collider or its owner
        // removes a contact.
        if (target && target != this && target != static_cast<Object*>(owner))
            return;
        std::uint32_t removed = 0;
        // The id arrives as 64-bit, unsigned or int by sender; each is cut to 32 bits. The
        // destructor and LeaveContact send it as int.
        switch (message->type) {
        case MessageType::UInt64: removed = static_cast<std::uint32_t>(message->number.u64); break;
        case MessageType::UInt: removed = message->number.u; break;
        default: removed = static_cast<std::uint32_t>(message->number.i); break;
        }
        RemoveContact(removed);
        return;
    }
    if (message->Is(MSG_COLLISION_REMOVE)) {
        Behavior* behavior = OwnerBehavior(this);
        if (!behavior)
            return;
        // Only a UInt64 payload uses all 64 bits; any other type is read as unsigned before
        // truncation to the collider id.
        const std::uint64_t handle = message->type == MessageType::UInt64
                                         ? message->number.u64
                                         : static_cast<std::uint64_t>(message->number.u);
        const std::uint32_t otherId = static_cast<std::uint32_t>(handle);
        // Only a collider held as a contact gets the exit call; the contact itself stays until a
        // "ColliderIDRemove" arrives.
        if (!HasContact(otherId))
            return;
        // Only a collider that is still alive is handed over.
        Collider* other = FindById(otherId);
        // A destroyed collider is not passed to the behaviour.
        if (!other)
            return;
        behavior->OnCollisionExit(other);
    }
}

void Collider::Draw()
{
    // Debug shapes are drawn only while the C key is held.
    if (!InputManagerInstance || !InputManagerInstance->IsKeyDown(KEY_INDEX_C))
        return;
    static const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    const ColliderPlacement at = GetPlacement();
    if (GetShape() == ColliderShape::Circle && circle) {
        // A circle is outlined as an upright square of side 2r at its centre, with no offset or
        // rotation.
        DrawDebugRectangle(at.x, at.y, circle->radius * 2.0f, circle->radius * 2.0f, 0.0f, green);
    } else if (GetShape() == ColliderShape::Square && square) {
        float w = 0.0f, h = 0.0f;
        WorldSize(*square, at, w, h);
        // Drawn at the offset centre and turned only when CanRotate, matching the upright path of
        // RotatedSquaresOverlap.
        DrawDebugRectangle(at.x + square->offsetX, at.y + square->offsetY, w, h, CanRotate ? at.rotation : 0.0f,
                           green);
    }
}

void Collider::OnFieldChanged(std::string field)
{
    // The editor writes into editorWidth and editorHeight; copying them back through the setters
    // updates the working size too.
    if (square && (field == "Height" || field == "Width" || field == "Dimensions")) {
        square->SetHeight(square->editorHeight);
        square->SetWidth(square->editorWidth);
    } else if (field == "IsDynamic") {
        // The editor edits the bool dynamic; IsDynamic is the integer the collision code reads.
        IsDynamic = dynamic ? 1 : 0;
    }
}

void Collider::ExposeFields()
{
    exposed = 1;
}

void Collider::Read(Stream& stream)
{
    // Without a "Collider" object the current shape and flags stay as they are.
    if (!stream.data.IsObject() || !stream.data.HasMember(BLOCK) || !stream.data[BLOCK].IsObject()) {
        Trace("Collider: the object has no \"Collider\" block; no shape");
        return;
    }
    const std::string type = stream.ReadString(BLOCK, "Type");
    // Left unchanged when the key is absent or not a bool.
    if (Present(stream, "IsTrigger", Kind::Bool))
        IsTrigger = stream.ReadBool(BLOCK, "IsTrigger");

    if (type == "Circle") {
        // Each Set call deletes the previous shape, so rereading replaces it rather than adding
        // one.
        SetCircle(stream.ReadFloat(BLOCK, "Radius"));
    } else if (type == "Line") {
        const float x1 = stream.ReadFloat(BLOCK, "Point1X");
        const float y1 = stream.ReadFloat(BLOCK, "Point1Y");
        const float x2 = stream.ReadFloat(BLOCK, "Point2X");
        // The second y has its own key when the file gives one; older files repeat "Point2X".
        const float y2 = stream.ReadFloat(BLOCK, Present(stream, "Point2Y", Kind::Number) ? "Point2Y" : "Point2X");
        SetLine(x1, y1, x2, y2);
    } else if (type == "Square") {
        // A square without "Dimensions" is 1×1; one without "Offset" is centred.
        float w = 1.0f, h = 1.0f, ox = 0.0f, oy = 0.0f;
        if (stream.HasMember(BLOCK, "Dimensions"))
            ReadPair(stream, "Dimensions", w, h);
        if (stream.HasMember(BLOCK, "Offset"))
            ReadPair(stream, "Offset", ox, oy);
        SetSquare(w, h, ox, oy);
    } else {
        FreeShapes();
        shapeType = static_cast<std::uint32_t>(ColliderShape::None);
    }

    // A missing or non-string "DynamicState" makes the collider static.
    if (Present(stream, "DynamicState", Kind::String))
        IsDynamic = stream.ReadString(BLOCK, "DynamicState") == "Dynamic" ? 1 : 0;
    else
        IsDynamic = 0;
    // A bool "IsDynamic" overrides "DynamicState". Example: "DynamicState": "Dynamic" with
    // "IsDynamic": false ends static.
    if (Present(stream, "IsDynamic", Kind::Bool))
        IsDynamic = stream.ReadBool(BLOCK, "IsDynamic") ? 1 : 0;
    // Keeps the editor's bool matching, so OnFieldChanged reflects what was read.
    dynamic = IsDynamic != 0;

    if (Present(stream, "CanRotate", Kind::Bool))
        CanRotate = stream.ReadBool(BLOCK, "CanRotate");
    if (Present(stream, "CollisionRotation", Kind::Bool))
        CollisionRotation = stream.ReadBool(BLOCK, "CollisionRotation");
}

Collider* GameObject::GetCollider() const
{
    // Assumes GetComponent yields a Collider, or null, for the Collider type.
    return static_cast<Collider*>(GetComponent(ComponentType::Collider));
}

void Collider::OnOwnerDestroyRequested(GameObject& object)
{
    // Both messages carry this collider's id and have a null target, so every collider's
    // HandleMessage accepts them.
    const std::uint64_t colliderId = GetID();
    // Sent first as a 64-bit value: colliders still holding this id as a contact give their
    // behaviours the exit call before the id is removed.
    object.SendMessage(MessageId::CollisionRemove, colliderId, nullptr);
    // Then the id is sent as int, and each collider drops it from its contact list.
    object.SendMessage(MessageId::ColliderIDRemove, static_cast<int>(colliderId & 0xFFFFFFFFu), nullptr);
}
