#pragma once
// The timeline room in one include: playable graphs, timeline assets, the director that plays them,
// the control track and the JSON form of timeline assets.
#include "engine/timeline/ControlTrack.h"
#include "engine/timeline/Director.h"
#include "engine/timeline/Graph.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelineJson.h"
