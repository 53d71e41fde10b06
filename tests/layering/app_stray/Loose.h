#pragma once
// A source beside the folders instead of in one: the check must refuse it.
